// A saved FITS image read back with cfitsio, and its celestial coordinates with wcslib: the outside tools' view of the files the cameras write.
#pragma once

#include <fitsio.h>
#include <wcslib/wcs.h>
#include <wcslib/wcshdr.h>

#include <cmath>
#include <string>
#include <vector>

namespace stelo::test {

class FitsReadBack {
public:
  long width = 0, height = 0;
  std::vector<float> pixels; // rows in file order, x fastest

  FitsReadBack() = default;
  FitsReadBack(const FitsReadBack &) = delete;
  FitsReadBack &operator=(const FitsReadBack &) = delete;
  ~FitsReadBack() {
    if (wcs_) wcsvfree(&nwcs_, &wcs_);
  }

  // Reads the pixels and the header's coordinate system of a file (native path); false with the reason.
  bool Read(const std::string &file, std::string &error) {
    fitsfile *fp = nullptr;
    int status = 0;
    if (fits_open_file(&fp, file.c_str(), READONLY, &status) != 0) return Fail("cfitsio cannot open " + file, error);
    long naxes[2] = {0, 0};
    int naxis = 0, bitpix = 0;
    fits_get_img_param(fp, 2, &bitpix, &naxis, naxes, &status);
    width = naxes[0], height = naxes[1];
    pixels.assign(static_cast<size_t>(width * height), 0.f);
    long first[2] = {1, 1};
    fits_read_pix(fp, TFLOAT, first, static_cast<LONGLONG>(pixels.size()), nullptr, pixels.data(), nullptr, &status);
    char *header = nullptr;
    int nkeys = 0;
    fits_hdr2str(fp, 1, nullptr, 0, &header, &nkeys, &status);
    int nreject = 0;
    const bool wcsRead = status == 0 && wcspih(header, nkeys, WCSHDR_all, 0, &nreject, &nwcs_, &wcs_) == 0 && nwcs_ > 0 &&
                         wcsset(&wcs_[0]) == 0;
    if (header) fits_free_memory(header, &status);
    int closeStatus = 0;
    fits_close_file(fp, &closeStatus);
    if (status != 0) return Fail("cfitsio status " + std::to_string(status), error);
    if (!wcsRead) return Fail("wcslib finds no celestial coordinates", error);
    return true;
  }

  float at(long x, long y) const { return pixels[static_cast<size_t>(x + y * width)]; }

  // Right ascension and declination (degrees) to a pixel counted from 0, and back.
  bool SkyToPixel(double raDeg, double decDeg, double &x, double &y) const {
    double world[2] = {raDeg, decDeg}, imgcrd[2], phi, theta, pixcrd[2];
    int stat = 0;
    if (wcss2p(&wcs_[0], 1, 2, world, &phi, &theta, imgcrd, pixcrd, &stat) != 0) return false;
    x = pixcrd[0] - 1, y = pixcrd[1] - 1; // FITS pixels count from 1
    return true;
  }
  bool PixelToSky(double x, double y, double &raDeg, double &decDeg) const {
    double pixcrd[2] = {x + 1, y + 1}, imgcrd[2], phi, theta, world[2];
    int stat = 0;
    if (wcsp2s(&wcs_[0], 1, 2, pixcrd, imgcrd, &phi, &theta, world, &stat) != 0) return false;
    raDeg = world[0], decDeg = world[1];
    return true;
  }
  // The size of a pixel along the first axis, arc seconds.
  double ScaleArcsec() const { return std::hypot(wcs_[0].cd[0], wcs_[0].cd[2]) * 3600.0; }

private:
  static bool Fail(const std::string &why, std::string &error) {
    error = why;
    return false;
  }
  wcsprm *wcs_ = nullptr;
  int nwcs_ = 0;
};

} // namespace stelo::test
