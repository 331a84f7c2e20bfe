// The catalogue object information window's rules ("Catalog Object"): what a clicked object shows, and the instructor's edit-mode correction of a catalogue star written back into its zone file.
#pragma once

#include <functional>
#include <string>

#include "sky/Star_Cat.h"

namespace stelo {

class Prompter;

// What the view hands the window: the star-list object or the galaxy that was clicked, and whether it came
// from the instrument field (true) or from the finder field.
struct RefInfoSelection {
  int list = 0; // 0 the star list, 1 the galaxy list
  FieldStarRec *star = nullptr;
  FieldGalaxyRec *galaxy = nullptr;
  bool fromInstrument = true;
};

// One value entry of the window.
struct RefInfoEntry {
  std::string text;
  bool enabled = true;
  bool readOnly = true;
};

enum class RefInfoLamp { Off, Red, Yellow, Grey };

class RefInfoModel {
public:
  explicit RefInfoModel(Prompter &prompter);

  // Set before each showing.
  RefInfoSelection Selection;
  bool EditMode = false;
  // The instrument field's UpdateStarRecord; the variable-star data window (opened by "GCVS", closed with
  // the window); the galaxy type text of a galaxy. Unset hooks stand for parts not built.
  std::function<bool(const FieldStarRec &)> UpdateStarRecord;
  std::function<void(const FieldStarRec &)> OpenVariableData;
  std::function<void()> CloseVariableData;
  std::function<std::string(const FieldGalaxyRec &)> GalaxyTypeText;

  // FormActivate: fills the display from the selection.
  void Activate();
  // A value entry was changed (by the user) to text.
  void EntryChanged(RefInfoEntry &entry, const std::string &text);
  // OK: applies the entries of a kind-0 star from the instrument field; true when the window closes.
  bool Ok();
  void Cancel();
  // Update: applies the entries and writes the star back into the master catalogue (after the question,
  // asked once per window instance). True when written.
  bool Update();
  void Gcvs();

  // The display.
  static constexpr const char *kCaption = "Catalog Object";
  RefInfoEntry Id, RA, Dec, VMag, Type, BV, UB, Z, Size, Spectral;
  std::string SpectralLabel = "Spectral Type:";
  std::string SizeHint;
  bool TypeHighlighted = false;
  RefInfoLamp BVLamp = RefInfoLamp::Off, UBLamp = RefInfoLamp::Off, SpectralLamp = RefInfoLamp::Off;
  bool GcvsEnabled = false;
  bool UpdateEnabled = false;
  bool Activated() const { return activated_; }
  // Whether the user changed an entry since the display was filled.
  bool Changed() const { return changed_; }

private:
  void FillStarList(const FieldStarRec &s);
  void FillGalaxy(const FieldGalaxyRec &g);
  // Whether the selection may be changed: a plain catalogue star.
  bool EditableObject() const;
  // The entries into the selected object; false (after the message) when one is not valid.
  bool ApplyValues();

  Prompter &prompter_;
  bool activated_ = false;
  bool updateConfirmed_ = false;
  bool changed_ = false;
};

} // namespace stelo
