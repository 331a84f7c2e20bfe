// A camera exposure as the end-to-end tests take it: the exposure time typed, Start, the test mode's one
// tick, then the star-catalogue request run to its end.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "instruments/CCD_Cam.h"

namespace stelo::test {

inline bool Expose(Camera &cam, const std::string &seconds) {
  cam.ExposureText = seconds;
  cam.Start();
  for (int i = 0; i < 10 && cam.ExposureTimerOn; ++i) cam.tick(); // test mode: the first tick ends it
  for (int i = 0; i < 4000 && cam.RequestTimerOn; ++i) {
    cam.RequestTick();
    if (cam.RequestTimerOn) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return cam.AfterTick();
}

} // namespace stelo::test
