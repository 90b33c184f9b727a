// The viseme pose library built into the programs.
#include "rw/face/synth.hpp"

namespace rw_face::synth {

namespace {
constexpr std::string_view kBuiltin = R"json({
  "version": 1,
  "about": [
    "This library is the tuning point of the talking faces: one pose for each mouth class of the lip tracks.",
    "Its weights are blended and coarticulated when the library is loaded, so changing them never means",
    "converting the speech clips again.",
    "Shape names: the expression shapes carry the ARKit blendshape names (sides marked _L and _R); the four",
    "tongue shapes tongueTipUp, tongueTipOut, tongueBackUp and tongueOut are our own, and so are all weights.",
    "Names are spelled exactly as in the face shape list; letter case counts.",
    "Each entry of classes holds these keys:",
    "class: the mouth class the pose belongs to: rest, MBP, FV, TH, TDN, L, SZ, SH, KG, R, W, AA, AE, EH, IY,",
    "  OH, UW or ER. Every class appears once; their order does not matter.",
    "jaw: the jaw dial the class asks for, 0 closed to 1 widest. The face opens the jaw as far as the class",
    "  needs or as far as its prosody channel (loudness and first formant) says, whichever is more.",
    "strength: the class's relative dominance, 0 to 2: how much of the mouth the class owns while it is",
    "  active. Vowels and the labials are 1; coronal and velar consonants are 0.25 to 0.35, because their",
    "  lips and jaw follow the neighbouring vowels.",
    "rise_ms: how long the class's shapes take to arrive, 1 to 400 ms. The dominance peaks in the middle of",
    "  the sound and eases in from this long before its onset; a rounded class is half rounded 60 ms before",
    "  its onset whatever its length, which makes the rounding lead the vowel.",
    "fall_ms: how long the shapes take to leave after the middle of the sound, 1 to 400 ms.",
    "shapes: face shape name to weight at full articulation, 0 to 1. An empty object moves no shape.",
    "version: the form of this text, 1.",
    "about: these lines; they are never read.",
    "Keys not listed here are not read."
  ],
  "classes": [
    {
      "class": "rest",
      "jaw": 0.0,
      "strength": 0.0,
      "rise_ms": 80,
      "fall_ms": 100,
      "shapes": {
        "mouthClose": 0.05
      }
    },
    {
      "class": "MBP",
      "jaw": 0.0,
      "strength": 1.0,
      "rise_ms": 30,
      "fall_ms": 45,
      "shapes": {
        "mouthClose": 0.9,
        "mouthPress_L": 0.55,
        "mouthPress_R": 0.55,
        "mouthRollLower": 0.15,
        "mouthShrugUpper": 0.12
      }
    },
    {
      "class": "FV",
      "jaw": 0.06,
      "strength": 1.0,
      "rise_ms": 45,
      "fall_ms": 60,
      "shapes": {
        "mouthLowerDown_L": 0.2,
        "mouthLowerDown_R": 0.2,
        "mouthPress_L": 0.1,
        "mouthPress_R": 0.1,
        "mouthRollLower": 0.6,
        "mouthShrugUpper": 0.15
      }
    },
    {
      "class": "TH",
      "jaw": 0.16,
      "strength": 0.7,
      "rise_ms": 55,
      "fall_ms": 70,
      "shapes": {
        "mouthFunnel": 0.1,
        "mouthLowerDown_L": 0.2,
        "mouthLowerDown_R": 0.2,
        "mouthUpperUp_L": 0.12,
        "mouthUpperUp_R": 0.12,
        "tongueTipUp": 0.15,
        "tongueTipOut": 0.5
      }
    },
    {
      "class": "TDN",
      "jaw": 0.12,
      "strength": 0.25,
      "rise_ms": 40,
      "fall_ms": 55,
      "shapes": {
        "mouthLowerDown_L": 0.05,
        "mouthLowerDown_R": 0.05,
        "mouthShrugUpper": 0.06,
        "tongueTipUp": 0.35
      }
    },
    {
      "class": "L",
      "jaw": 0.18,
      "strength": 0.35,
      "rise_ms": 50,
      "fall_ms": 65,
      "shapes": {
        "mouthFunnel": 0.1,
        "mouthLowerDown_L": 0.08,
        "mouthLowerDown_R": 0.08,
        "tongueTipUp": 0.55,
        "tongueOut": 0.1
      }
    },
    {
      "class": "SZ",
      "jaw": 0.06,
      "strength": 0.35,
      "rise_ms": 55,
      "fall_ms": 70,
      "shapes": {
        "mouthSmile_L": 0.1,
        "mouthSmile_R": 0.1,
        "mouthStretch_L": 0.4,
        "mouthStretch_R": 0.4,
        "mouthUpperUp_L": 0.12,
        "mouthUpperUp_R": 0.12
      }
    },
    {
      "class": "SH",
      "jaw": 0.12,
      "strength": 0.6,
      "rise_ms": 70,
      "fall_ms": 85,
      "shapes": {
        "mouthFunnel": 0.45,
        "mouthPucker": 0.35,
        "mouthRollUpper": 0.1,
        "mouthShrugUpper": 0.15
      }
    },
    {
      "class": "KG",
      "jaw": 0.16,
      "strength": 0.25,
      "rise_ms": 45,
      "fall_ms": 60,
      "shapes": {
        "mouthFunnel": 0.05,
        "mouthLowerDown_L": 0.08,
        "mouthLowerDown_R": 0.08,
        "tongueBackUp": 0.5
      }
    },
    {
      "class": "R",
      "jaw": 0.12,
      "strength": 0.35,
      "rise_ms": 60,
      "fall_ms": 75,
      "shapes": {
        "mouthFunnel": 0.2,
        "mouthPucker": 0.1,
        "tongueTipUp": 0.15,
        "tongueBackUp": 0.2
      }
    },
    {
      "class": "W",
      "jaw": 0.1,
      "strength": 0.8,
      "rise_ms": 120,
      "fall_ms": 100,
      "shapes": {
        "mouthFunnel": 0.55,
        "mouthPucker": 0.55,
        "mouthShrugUpper": 0.1
      }
    },
    {
      "class": "AA",
      "jaw": 0.85,
      "strength": 1.0,
      "rise_ms": 70,
      "fall_ms": 65,
      "shapes": {
        "jawForward": 0.05,
        "mouthLowerDown_L": 0.3,
        "mouthLowerDown_R": 0.3
      }
    },
    {
      "class": "AE",
      "jaw": 0.55,
      "strength": 1.0,
      "rise_ms": 70,
      "fall_ms": 65,
      "shapes": {
        "mouthLowerDown_L": 0.15,
        "mouthLowerDown_R": 0.15,
        "mouthStretch_L": 0.25,
        "mouthStretch_R": 0.25
      }
    },
    {
      "class": "EH",
      "jaw": 0.4,
      "strength": 0.9,
      "rise_ms": 65,
      "fall_ms": 65,
      "shapes": {
        "mouthSmile_L": 0.08,
        "mouthSmile_R": 0.08,
        "mouthStretch_L": 0.2,
        "mouthStretch_R": 0.2
      }
    },
    {
      "class": "IY",
      "jaw": 0.2,
      "strength": 0.9,
      "rise_ms": 60,
      "fall_ms": 60,
      "shapes": {
        "mouthSmile_L": 0.2,
        "mouthSmile_R": 0.2,
        "mouthStretch_L": 0.55,
        "mouthStretch_R": 0.55,
        "mouthUpperUp_L": 0.15,
        "mouthUpperUp_R": 0.15
      }
    },
    {
      "class": "OH",
      "jaw": 0.6,
      "strength": 1.0,
      "rise_ms": 120,
      "fall_ms": 65,
      "shapes": {
        "mouthFunnel": 0.45,
        "mouthLowerDown_L": 0.2,
        "mouthLowerDown_R": 0.2,
        "mouthPucker": 0.2
      }
    },
    {
      "class": "UW",
      "jaw": 0.2,
      "strength": 1.0,
      "rise_ms": 120,
      "fall_ms": 60,
      "shapes": {
        "mouthFunnel": 0.4,
        "mouthPucker": 0.65,
        "mouthShrugUpper": 0.1
      }
    },
    {
      "class": "ER",
      "jaw": 0.34,
      "strength": 0.8,
      "rise_ms": 90,
      "fall_ms": 70,
      "shapes": {
        "mouthFunnel": 0.15,
        "mouthPucker": 0.1,
        "mouthStretch_L": 0.15,
        "mouthStretch_R": 0.15,
        "tongueBackUp": 0.15
      }
    }
  ]
}
)json";
}  // namespace

std::string_view PoseLibrary::builtin_text() { return kBuiltin; }

}  // namespace rw_face::synth
