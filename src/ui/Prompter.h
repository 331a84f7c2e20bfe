// Message boxes, questions and small choosers, behind an interface so that models never touch widgets.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace stelo {

enum class Icon { None, Stop, Warning, Question, Information };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

const char *iconName(Icon icon);
const char *answerName(Answer answer);

// Every message box and question of the program goes through a Prompter.
// Texts are UTF-8; "\r\n" inside a text is a line break.
class Prompter {
public:
  virtual ~Prompter() = default;

  // A modal message box with a caption, a text, an icon and a set of buttons.
  virtual Answer ask(const std::string &caption, const std::string &text, Icon icon, Buttons buttons) = 0;

  // A one-line input dialog; nothing when cancelled.
  virtual std::optional<std::string> askText(const std::string &caption, const std::string &prompt,
                                             const std::string &initial = {}, bool secret = false) = 0;

  // A directory chooser that may create a new directory; nothing when closed without a choice.
  virtual std::optional<std::string> chooseDirectory(const std::string &caption, const std::string &start) = 0;

  // File choosers. filter uses the "Description (*.EXT)|*.EXT" form; nothing when cancelled.
  virtual std::optional<std::string> chooseOpenFile(const std::string &caption, const std::string &startPath,
                                                    const std::string &filter) = 0;
  virtual std::optional<std::string> chooseSaveFile(const std::string &caption, const std::string &startPath,
                                                    const std::string &filter) = 0;

  // A message with only an OK button.
  void tell(const std::string &caption, const std::string &text, Icon icon) { ask(caption, text, icon, Buttons::Ok); }
};

// The real thing: Qt message boxes and dialogs parented to a window.
class QtPrompter : public Prompter {
public:
  explicit QtPrompter(QWidget *parent = nullptr) : parent_(parent) {}
  void setParent(QWidget *parent) { parent_ = parent; }

  Answer ask(const std::string &caption, const std::string &text, Icon icon, Buttons buttons) override;
  std::optional<std::string> askText(const std::string &caption, const std::string &prompt,
                                     const std::string &initial, bool secret) override;
  std::optional<std::string> chooseDirectory(const std::string &caption, const std::string &start) override;
  std::optional<std::string> chooseOpenFile(const std::string &caption, const std::string &startPath,
                                            const std::string &filter) override;
  std::optional<std::string> chooseSaveFile(const std::string &caption, const std::string &startPath,
                                            const std::string &filter) override;

  // Converts the "Description (*.EXT)|*.EXT|..." filter form to Qt's ";;" form.
  static std::string qtFilter(const std::string &filter);

private:
  QWidget *parent_;
};

// For tests: records everything shown and answers from a script.
// Unscripted questions get the first button (OK or Yes); unscripted inputs are cancelled.
class ScriptedPrompter : public Prompter {
public:
  struct Shown {
    std::string kind; // "message", "text", "directory", "open", "save"
    std::string caption;
    std::string text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
  };

  void answer(Answer a) { answers_.push_back(a); }
  void answerText(std::optional<std::string> s) { texts_.push_back(std::move(s)); }
  void answerPath(std::optional<std::string> s) { paths_.push_back(std::move(s)); }

  Answer ask(const std::string &caption, const std::string &text, Icon icon, Buttons buttons) override;
  std::optional<std::string> askText(const std::string &caption, const std::string &prompt,
                                     const std::string &initial, bool secret) override;
  std::optional<std::string> chooseDirectory(const std::string &caption, const std::string &start) override;
  std::optional<std::string> chooseOpenFile(const std::string &caption, const std::string &startPath,
                                            const std::string &filter) override;
  std::optional<std::string> chooseSaveFile(const std::string &caption, const std::string &startPath,
                                            const std::string &filter) override;

  const std::vector<Shown> &shown() const { return shown_; }
  const Shown &last() const { return shown_.back(); }
  bool empty() const { return shown_.empty(); }
  void clear() { shown_.clear(); }
  // Scripted answers that were never used.
  size_t pendingAnswers() const { return answers_.size() + texts_.size() + paths_.size(); }

private:
  std::optional<std::string> nextPath(const std::string &kind, const std::string &caption, const std::string &text);
  std::vector<Shown> shown_;
  std::deque<Answer> answers_;
  std::deque<std::optional<std::string>> texts_;
  std::deque<std::optional<std::string>> paths_;
};

} // namespace stelo
