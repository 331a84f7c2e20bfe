// The interface of a progress window with time estimate, so that long runs can be driven and tested without widgets.
#pragma once

#include <string>

namespace stelo {

class ProgressGauge {
public:
  virtual ~ProgressGauge() = default;
  virtual void Begin(const std::string &title, const std::string &dirText, double total,
                     const std::string &cancelQuestion) = 0;
  virtual void Update(const std::string &dirText, const std::string &countText, double count) = 0;
  virtual void Restart(double count) = 0;
  virtual void Finish() = 0;
  // False after a confirmed cancel.
  virtual bool Running() const = 0;
};

} // namespace stelo
