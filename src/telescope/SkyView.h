// The telescope panel's sky view: the prepared field picture, its projection, star and galaxy images, reticles, clicks and the hand-over to the instruments.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "foundations/Extended.h"
#include "sky/GlxyCat.h"
#include "sky/Star_Cat.h"

namespace stelo {

class ObsLab;
class ExtendedObjects;

// The projection of the prepared field: north up, east to the left. A field that reaches a celestial pole
// (Pole +1 north, -1 south) is drawn around the pole (azimuthal, equidistant in declination), which agrees
// with the flat mapping along the centre's meridian; every other field uses the flat mapping.
struct ViewGeomRec {
  Extended RA0 = 0;       // hours
  Extended Dec0 = 0;      // degrees
  Extended Xc = 0, Yc = 0; // picture pixels
  Extended PxPerHour = 0; // at the equator
  Extended PxPerDeg = 0;
  int Pole = 0;

  Extended x(Extended ra, Extended dec) const;
  // The flat mapping's y (depends on the declination only).
  Extended y(Extended dec) const;
  // y of a sky position in either mapping.
  Extended y(Extended ra, Extended dec) const;
  // Flat mapping only: the right ascension at picture column x on a parallel.
  Extended RA(Extended x, Extended dec) const;
};

// The picture's lowest right ascension (hours) and declination (degrees) and its size in arc minutes.
struct FieldBoundsRec {
  double minRA = 0, minDec = 0;
  double widthArcmin = 0, heightArcmin = 0;
};

// One target of the multi-channel spectrometer, drawn as a numbered square.
struct MultiSpecMark {
  double x = 0, y = 0; // picture pixels
  int number = 0;
  bool highlighted = false;
};

// Instrument positions of InstIndex.
enum InstrumentIndex : int { InstIR = 0, InstCCD = 1, InstPhotometer = 2, InstMultiSpec = 3, InstSpectrometer = 4 };

// A set of 15 grey star or galaxy images (steps 0 brightest .. 14), with the step rule of the set.
struct SpriteSet {
  int size = 0;                               // 99 for stars, 249 for galaxies
  int stepOffset = 0;
  bool truncate = false;                      // rounding mode: truncate instead of round
  std::array<std::vector<uint8_t>, 15> image; // size x size grey levels, row-major
  // Step of a magnitude for this set: whole magnitude minus the offset, at least 0 (not capped).
  int StepOf(double mag) const;
  uint8_t at(int step, int row, int col) const { return image[step][row * size + col]; }
};

class SkyView {
public:
  static constexpr int W = 312; // the view is W x W pixels

  explicit SkyView(ObsLab &lab);
  ~SkyView();
  SkyView(const SkyView &) = delete;
  SkyView &operator=(const SkyView &) = delete;

  // --- star and galaxy images (tabulated once) ---
  // Base table value v(i, j), i (row) and j (column) 1..99, of star table 0..3.
  static int StarBaseValue(int table, int i, int j);
  // Galaxy base table value, i, j 1..249.
  static int GalaxyBaseValue(int i, int j);
  // The image sets: stars (offset, rounding) and galaxies.
  static SpriteSet MakeStarSprites(int stepOffset, bool truncate);
  static SpriteSet MakeGalaxySprites(int stepOffset, bool truncate);
  static const SpriteSet &StarSprites();

  // --- state ---
  bool FinderView = true;
  int InstIndex = InstSpectrometer;
  ViewGeomRec ViewGeom;
  bool GeomValid = false;
  QImage FieldPic; // FldFctr x 312 square, RGB32
  double FieldCenterX = 0, FieldCenterY = 0;
  double FieldOffsetX = 0, FieldOffsetY = 0;
  double DriftBaseX = 0;
  double BuiltOffsetX = 0, BuiltOffsetY = 0; // the offsets the picture was drawn with
  double WindowLeft0 = 0, WindowTop0 = 0;
  double BuiltZoom = 0;
  bool RebuildField = true;
  int BuiltFldFctr = 0;
  FieldBoundsRec FieldBounds;
  int InstBoxSize = 0;
  int CCDFrameW = 0, CCDFrameH = 0, IRFrameW = 0, IRFrameH = 0;
  int ApertureRadiusPx = 10;
  double ApertureRadius = 0; // degrees
  int ClickMarkX = 0, ClickMarkY = 0; // view pixels, 0, 0 = none
  bool ClickMarkRed = false;
  std::optional<FieldStarRec> SelectedObject;
  bool SelectedIsGalaxy = false;
  std::optional<FieldStarRec> CenterObj;
  QImage View;      // the 312 x 312 view as last drawn (W x PixelRatio() pixels, see SetPixelRatio)
  QImage GalaxyPic; // telescope view: the picture with the galaxies only, for the CCD camera
  bool GalaxiesDrawn = false;
  std::vector<uint8_t> BrightnessStep; // per object of the loaded star list
  std::vector<MultiSpecMark> MultiSpecMarks;
  bool MultiSpecSelecting = false;
  int Loads = 0; // catalogue loads made (finder and instrument)

  // Hooks for later units: the multi-channel spectrometer's list is emptied before an instrument field
  // loads; its click selection; the object information window.
  std::function<void()> OnMultiSpecClear;
  std::function<void(double x, double y, const FieldPick &pick)> OnMultiSpecSelect;
  std::function<void(const FieldStarRec &object, bool galaxy)> OnObjectInfo;

  // --- operations ---
  // Draws the view (rebuilding the picture when needed).
  void RedrawView();
  // Only the window copy and the reticle (no rebuild test); used by RedrawView.
  void CopyWindow();
  void DrawReticle();
  // The loaded field of the current view and its objects.
  GSCFieldObj *CurrentField();
  GSCFieldObj &InstrumentField() { return *instField_; }
  GSCFieldObj &FinderField() { return *finderField_; }
  GSCRgnsTblObj &RegionsTable() { return *regions_; }
  // The galaxy, quasar and variable-star catalogues both fields read (their model and picture hooks are
  // set by the units that supply them).
  FieldCatalogues &Catalogues() { return *catalogues_; }
  // The extended-object list (loaded by the first field load) whose pictures the telescope view draws.
  ExtendedObjects &ExtendedObjectList() { return *extObjs_; }
  // Offsets from the pointing: FieldCenterX - x(PointRA, PointDec), FieldCenterY - y(PointDec).
  void UpdateOffsets();
  // The visible window's origin in the picture.
  int WindowLeft() const;
  int WindowTop() const;
  // Photometer aperture.
  void SetApertureRadius(int px);
  // Object under the centre of the telescope view (refreshes CenterObj).
  std::optional<FieldStarRec> CenterObject();
  double SlitBrightness();
  // A click released at a view point (left or right button); true when something was selected.
  bool Click(int x, int y, bool left);
  void RemoveClickMark() { ClickMarkX = ClickMarkY = 0; }
  // The screen's device pixel ratio the view is drawn for: the star picture's pixels become sharp
  // ratio x ratio blocks and the reticle, marks and texts are drawn at the screen's resolution. View
  // keeps its logical size of W x W; a change redraws the window copy (no catalogue read).
  double PixelRatio() const { return pixelRatio_; }
  void SetPixelRatio(double ratio);
  // View selector: 0 "Telescope", 1 "Finder".
  void SetViewSelector(int pos);
  int ViewSelectorPos() const { return FinderView ? 1 : 0; }
  std::string FieldLabel() const;
  // Instrument selector.
  std::vector<std::string> InstrumentItems() const;
  int InstrumentPos() const;
  void SetInstrumentPos(int pos);
  static std::string InstrumentName(int instIndex);
  // The telescope's name shown above the view.
  std::string ScopeName() const;
  // The last finder and instrument field specifications.
  const FieldSpec &FinderSpec() const { return finderSpec_; }
  const FieldSpec &InstrumentSpec() const { return instSpec_; }
  double PixelsPerArcmin() const { return static_cast<double>(ViewGeom.PxPerDeg) / 60.0; }
  // Forces a fresh catalogue read at the next drawing (also the finder).
  void Invalidate() {
    RebuildField = true;
    finderSpecValid_ = false;
  }

private:
  bool NeedsRebuild() const;
  void Rebuild();
  bool LoadFinderField();
  // Selects the regions and loads a field; a catalogue read error is reported and leaves the field empty.
  bool LoadReporting(GSCFieldObj &field, const FieldSpec &spec);
  bool LoadInstrumentField();
  void GeometryAfterLoad(const FieldSpec &spec, double f);
  void DrawPicture();
  void DrawGalaxies(GSCFieldObj &field);
  // The galaxies of the telescope view that have their own pictures (after the glow images were copied for
  // the CCD camera: the cameras draw these pictures themselves at their own scale).
  void DrawGalaxyPictures(GSCFieldObj &field);
  void LoadExtendedObjects();
  void DrawStars(GSCFieldObj &field);
  void DrawSlewText();
  // The visible window of the picture at one pixel per picture pixel (black outside the picture).
  QImage WindowAtPictureScale() const;
  void CopyWindowInto(QImage &target) const;
  void EnsureFields();

  ObsLab &lab_;
  double pixelRatio_ = 1;
  std::unique_ptr<GSCRgnsTblObj> regions_;
  std::unique_ptr<FieldCatalogues> catalogues_;
  std::unique_ptr<ExtendedObjects> extObjs_;
  std::unique_ptr<NewGSCFieldObj> instField_;
  std::unique_ptr<FSCFieldObj> finderField_;
  std::string regionsDir_, instDir_, finderDir_;
  FieldSpec finderSpec_, instSpec_;
  bool finderSpecValid_ = false;
  bool picFromFinder_ = true;
  bool loadReported_ = false; // the last load already told the user about its failure
};

} // namespace stelo
