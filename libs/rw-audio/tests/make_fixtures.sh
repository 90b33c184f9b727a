#!/bin/sh
# Writes the tones the decoding tests read: one second of a 1 kHz tone
# (left channel at half scale, right at a quarter) encoded by the encoder tool
# into every container and codec the decoder takes, plus a file with a video
# track only.
set -eu
out=$1
mkdir -p "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
tone="aevalsrc=0.5*sin(2*PI*1000*t)|0.25*sin(2*PI*1000*t):s=44100:d=1"
ff -f lavfi -i "$tone" -c:a pcm_s16le "$out/tone.wav"
ff -i "$out/tone.wav" -c:a pcm_f32le "$out/tone_f32.wav"
ff -i "$out/tone.wav" -c:a pcm_alaw "$out/tone_alaw.wav"
ff -i "$out/tone.wav" -c:a pcm_mulaw "$out/tone_mulaw.wav"
ff -i "$out/tone.wav" -c:a adpcm_ms "$out/tone_adpcm_ms.wav"
ff -i "$out/tone.wav" -c:a adpcm_ima_wav "$out/tone_adpcm_ima.wav"
ff -i "$out/tone.wav" -c:a libmp3lame -b:a 128k -f wav "$out/tone_mp3.wav"
ff -i "$out/tone.wav" -c:a libmp3lame -b:a 128k "$out/tone_tagged.mp3"
ff -i "$out/tone.wav" -c:a libmp3lame -b:a 128k -id3v2_version 0 -write_xing 0 "$out/tone_bare.mp3"
ff -i "$out/tone.wav" -ac 1 -ar 22050 -c:a libmp3lame -b:a 32k -id3v2_version 0 "$out/tone_mpeg2.mp3"
ff -i "$out/tone.wav" -ac 1 -ar 8000 -c:a libmp3lame -b:a 16k -id3v2_version 0 "$out/tone_mpeg25.mp3"
ff -i "$out/tone.wav" -c:a aac -b:a 128k -f adts "$out/tone.aac"
ff -i "$out/tone.wav" -c:a libvorbis -q:a 4 "$out/tone.ogg"
ff -i "$out/tone.wav" -c:a flac "$out/tone.flac"
ff -i "$out/tone.wav" -c:a libopus -b:a 96k "$out/tone.opus"
ff -f lavfi -i "color=c=black:s=16x16:d=0.2" -c:v ffv1 "$out/video_only.mkv"
