// Night mode: every window red on black, so that an observer's eyes stay adapted to the dark at the telescope.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class QColor;
class QCursor;
class QImage;
class QMessageBox;
class QPaintDevice;
class QPalette;
class QWidget;

namespace stelo {

// ---- The colour rule ----

// The brightness of a colour (0xAARRGGBB) on the scale 0..255, by the Rec. 601 weights of the eye.
int Luminance(uint32_t argb);

// How a picture turns red. A sky (dark ground, bright stars and marks) keeps its brightness order; a sheet
// of paper (light ground, dark ink: the plots) becomes black paper with red ink, so that no large bright
// area is left on the screen.
enum class NightTone { Sky, Paper };

// One colour in night mode: red only, alpha kept. Sky: red = luminance; paper: red = 255 - luminance.
uint32_t NightColour(uint32_t argb, NightTone tone);

// The tone of a picture: paper when its mean luminance is above the middle of the scale.
NightTone ToneOfPicture(const QImage &image);

// Every pixel of a picture in night mode's red, in the picture's own tone (ToneOfPicture).
void TintPicture(QImage &image);
void TintPicture(QImage &image, NightTone tone);

// ---- The setting, kept per user outside the options file ----

// Night mode on or off in the user's own settings file (CurrentUserSettingsFile() for the running program).
class NightModeSetting {
public:
  explicit NightModeSetting(std::string file) : file_(std::move(file)) {}
  // Off when the file or the entry is missing or unreadable.
  bool Read() const;
  // Stores the state (making the file's folder); false when the file cannot be written.
  bool Write(bool on) const;
  const std::string &File() const { return file_; }

private:
  std::string file_;
};

// ---- The switch of the running program ----

namespace NightMode {

bool On();
// Switches every window: the application's palette and style, the views that follow night mode, the message
// boxes and the mouse cursors (a red arrow in the windows, the views' own cursors tinted). Switching off
// restores the palette, the style and the cursors as they were.
void Set(bool on);
// A custom-drawn view follows night mode: while it is on, the view's picture is shown tinted (its tone
// chosen per picture: sky or paper). One call where the view is made. A window that paints on itself
// (beside child widgets such as its menu bar) calls it too and paints through a NightPaint.
void Follow(QWidget *view);
// The icon of a message box in night mode's red (nothing while night mode is off).
void Adjust(QMessageBox &box);
// The palette of night mode: red text on black, dark red buttons and selections; no green or blue.
QPalette Palette();
// A signal lamp's colour: by day the colour itself; at night a red as bright as the lamp's brightest channel,
// so that a lit lamp of any colour shines and an unlit one stays dark.
QColor Lamp(const QColor &colour);
// The red arrow cursor of night mode.
QCursor Cursor();
// A palette of the program's own (a read-out's green on black, a plot's white ground) in night mode's red:
// every colour by the palette's tone, a light ground turned dark.
QPalette Tinted(const QPalette &palette);

} // namespace NightMode

// Around the painter of a window that paints on itself: while night mode is on, the painting goes into a
// picture that is shown tinted when the NightPaint ends; while off, straight onto the window.
//   NightPaint night(this);
//   QPainter p(night.device());
class NightPaint {
public:
  explicit NightPaint(QWidget *widget);
  ~NightPaint();
  NightPaint(const NightPaint &) = delete;
  NightPaint &operator=(const NightPaint &) = delete;
  QPaintDevice *device();

private:
  QWidget *widget_;
  std::unique_ptr<QImage> picture_;
};

} // namespace stelo
