// The background decode threads of the sound system: a detached thread with
// its own loader, serving one request at a time over an unbounded channel
// and answering on another, until either channel closes.
#pragma once

#include <pthread.h>

#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "rw/core/channel.hpp"
#include "rw/sound/loader.hpp"

namespace rw_sound::decode_thread {

// Starts the thread named `name` over the loader that `maker` makes on it;
// `serve(loader, request)` gives each answer. None when the thread cannot
// start.
template <class Request, class Answer, class Serve>
std::optional<std::pair<rw_core::Sender<Request>, rw_core::Receiver<Answer>>> start(const char* name,
                                                                                   LoaderForker maker,
                                                                                   Serve serve) {
  auto [request_tx, request_rx] = rw_core::channel<Request>();
  auto [answer_tx, answer_rx] = rw_core::channel<Answer>();
  auto body = [name, serve](LoaderForker make, rw_core::Receiver<Request> requests,
                            rw_core::Sender<Answer> answers) mutable {
    pthread_setname_np(pthread_self(), name);
    try {
      std::unique_ptr<CueLoader> loader = make();
      make = nullptr;
      if (!loader) return;
      while (true) {
        auto got = requests.recv();
        if (!got) return;
        if (!answers.send(serve(*loader, *got.value))) return;
      }
    } catch (...) {
      // Out of memory on this thread: it ends, and later requests run on the
      // caller's thread.
    }
  };
  try {
    std::thread(std::move(body), std::move(maker), std::move(request_rx), std::move(answer_tx)).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  return std::make_pair(std::move(request_tx), std::move(answer_rx));
}

}  // namespace rw_sound::decode_thread
