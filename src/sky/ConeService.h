// The local star-catalogue service as the program sees it: whether one answers at the options' address, starting the one beside the program when none does, and stopping only what was started here.
#pragma once

#include <memory>
#include <string>

class QProcess;

namespace stelo {

class LocalConeService {
public:
  static constexpr const char *ProgramName = "stelo-conesearch";
  LocalConeService();
  ~LocalConeService(); // stops the service started here
  LocalConeService(const LocalConeService &) = delete;
  LocalConeService &operator=(const LocalConeService &) = delete;

  // The host and port of an "http://host:port/..." address; true only for this machine (localhost, 127.x, ::1).
  static bool LocalAddress(const std::string &url, std::string &host, int &port);
  // Whether something accepts connections at host:port within timeoutMs.
  static bool Answers(const std::string &host, int port, int timeoutMs = 300);
  // When url names this machine and nothing answers there: starts programDir/stelo-conesearch on that port
  // with the instrument catalogue (a native directory) and waits until it answers. True when a service answers
  // (or the address is another machine's, which is the lab's business).
  bool EnsureRunning(const std::string &url, const std::string &programDir, const std::string &catalogueDir);
  void Stop();
  bool StartedHere() const;

private:
  std::unique_ptr<QProcess> process_;
};

} // namespace stelo
