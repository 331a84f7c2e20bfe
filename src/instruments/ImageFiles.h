// The cameras' image files: the FITS file a student saves (with its celestial coordinate system) and the 8-bit palette display file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace stelo {

class Prompter;

// A camera image: width x height values, row-major (index x + y * width; row 0 is the top row of the display).
struct ImgArrayObj {
  int width = 0, height = 0;
  std::vector<float> pixels;

  // False when the memory cannot be had (the camera then reports it).
  bool Allocate(int w, int h);
  float &at(int x, int y) { return pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * width]; }
  float at(int x, int y) const { return pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * width]; }
};

// The values of one saved image's header. Texts are UTF-8; the writer keeps them to printable ASCII.
struct FITSHeaderValues {
  int width = 0, height = 0;
  std::string object;   // OBJECT, at most 68 characters
  std::string date;     // DATE, ISO-8601 "yyyy-mm-ddThh:mm:ss" (UT of writing)
  std::string filter;   // FILTER
  std::string ra;       // RA, "hh:mm:ss.s"
  std::string dec;      // DEC, "+dd:mm:ss"
  std::string observat, telescop, instrume, detector, observer;
  int32_t exposure = 0; // EXP, whole seconds
  std::string dateObs;  // DATE-OBS, ISO-8601 (UT of the exposure start)
  double gain = 1;      // GAIN, electrons per ADU
  // The celestial coordinate system of the pixels: the gnomonic (TAN) projection about the pointing.
  double crval1 = 0, crval2 = 0; // degrees, J2000.0 (FK5)
  double crpix1 = 0, crpix2 = 0; // FITS pixel (1-based) of the pointing
  std::array<double, 4> cd{};    // CD1_1, CD1_2, CD2_1, CD2_2, degrees per pixel
};

// The FITS writer of the cameras. A saved image is one 2880-byte header block and the pixels as 32-bit IEEE
// floating-point numbers, big-endian, rows from the top row of the display, padded to whole blocks.
class FITSFileObj {
public:
  static constexpr int kBlock = 2880;
  static constexpr int kCard = 80;
  static constexpr const char *SaveCaption = "Save Image as FITS File";
  static constexpr const char *Filter = "FITS Files (*.FIT)|*.FIT";

  // Remembered between saves of the same image (empty: UserDir and the default name).
  std::string Directory, FileName;

  // Cards of the three value forms (each exactly 80 characters).
  static std::string LogicalCard(const std::string &keyword, bool value);
  static std::string NumberCard(const std::string &keyword, const std::string &value);
  static std::string TextCard(const std::string &keyword, const std::string &text);
  static std::string KeywordCard(const std::string &keyword);
  // A number in the form FITS readers take (integers plain, reals with a decimal point or exponent).
  static std::string RealText(double value, int significant = 15);
  // The header cards in the order written, ending with END.
  static std::vector<std::string> HeaderCards(const FITSHeaderValues &values);
  // The whole file: header block(s) and data blocks.
  static std::string Encode(const FITSHeaderValues &values, const ImgArrayObj &image);
  // Writes the file (temporary file, then renamed over the target); 0 or an I/O result code.
  static int WriteFile(const std::string &path, const FITSHeaderValues &values, const ImgArrayObj &image);

  // The name proposed: the remembered one, else baseName + "-01.FIT" (cut to 31 characters); while the name
  // exists in the directory, its two digits before the "." count up.
  std::string ProposedName(const std::string &userDir, const std::string &baseName) const;
  // "&Save Image...": the save dialog, the overwrite question, the file. True when written.
  bool Save(const ImgArrayObj &image, const FITSHeaderValues &values, Prompter &prompter, const std::string &userDir,
            const std::string &baseName);
  // The path of the last successful save.
  std::string LastPath;
};

// The display file: an 8-bit palette BMP (rows top first) in the student's directory, deleted with the writer.
class BMPFileObj {
public:
  static constexpr int kFileHeaderSize = 14;
  static constexpr int kInfoSize = 1064; // 40-byte information header and the 256-entry palette
  static constexpr int kPixelOffset = 1078;

  BMPFileObj() = default;
  ~BMPFileObj();
  BMPFileObj(const BMPFileObj &) = delete;
  BMPFileObj &operator=(const BMPFileObj &) = delete;

  // palette: 256 grey levels. Begin creates the file "userDir + title without extension + .BMP".
  bool Begin(const std::string &userDir, const std::string &title, int width, int height,
             const std::array<uint8_t, 256> &palette, Prompter &prompter);
  bool WriteHeader();
  // Writes count bytes (whole rows of RowLength bytes); returns the bytes written.
  size_t WriteRows(const uint8_t *bytes, size_t count);
  // True when every pixel byte was written and the file is closed.
  bool Finish();

  std::string Path;
  int RowLength = 0;
  size_t PixelBytes = 0, Written = 0;
  bool FileHeaderWritten = false, InfoWritten = false, Closed = true;

  // The bytes of a whole display file (for tests and for Begin).
  static std::string HeaderBytes(int width, int height, const std::array<uint8_t, 256> &palette);

private:
  void CloseFile();
  std::FILE *file_ = nullptr;
  int width_ = 0, height_ = 0;
  std::array<uint8_t, 256> palette_{};
};

} // namespace stelo
