// Benchmarks of the cameras: one 1024 x 1024 CCD exposure with noise, writing its FITS file beside cfitsio
// writing the same pixels, and the catalogue service's answer for a 20' field.
#include <benchmark/benchmark.h>

#include <fitsio.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"
#include "ConeServer.h"
#include "foundations/PathUt.h"
#include "foundations/Platform.h"
#include "foundations/Random.h"
#include "instruments/CCD_Img.h"
#include "instruments/ImageFiles.h"
#include "session/Options.h"
#include "sky/ConeSearch.h"

namespace {

using namespace stelo;
namespace fs = std::filesystem;

OptsRec Defaults() {
  FakePlatform platform;
  bench::QuietPrompter prompter;
  OptsObj store(prompter, platform);
  store.SetDefaults();
  return store.Opts();
}

std::string CatalogueDir() {
  const fs::path dir = bench::InstalledCatalogueDir();
  return dir.empty() ? std::string() : ProgramPath(dir.string());
}

// The Pleiades through the 0.4 m telescope: the default CCD's 18' frame with the service's stars to V = 21.5.
struct Exposure {
  OptsRec opts = Defaults();
  bench::QuietPrompter prompter;
  CCDFieldObj field{prompter, false};
  ImgArrayObj img;
  HistogramObj hist;
  UniformRandom rng{7};
  SynthesisInput in;
  Exposure() {
    const ScopeRec &scope = opts.Scopes[0];
    field.Setup(3.79, 24.05, 60, opts.CCDCam, scope);
    ConeSearchSource source(CatalogueDir());
    ConeQuery q;
    q.raDeg = 3.79 * 15;
    q.decDeg = 24.05;
    q.srDeg = 0.23;
    for (const ConeStar &s : source.Stars(q)) {
      CameraStarRec r;
      r.ra = s.raDeg / 15;
      r.dec = s.decDeg;
      r.vMag = s.mags[1];
      if (field.Project(r.ra, r.dec, r.x, r.y, &rng)) field.Stars.push_back(r);
    }
    img.Allocate(opts.CCDCam.Width, opts.CCDCam.Height);
    in.camera = &opts.CCDCam;
    in.scope = &opts.Scopes[0];
    in.exposure = 60;
    in.gain = 1;
    in.filter = 2;
    in.skyMag = CameraSkyMag(false, 2);
  }
};

void BM_CcdExposure1024(benchmark::State &state) {
  Exposure e;
  for (auto _ : state) {
    SynthesizeImage(e.img, e.field.Stars, e.in, e.hist, e.rng);
    benchmark::DoNotOptimize(e.img.pixels.data());
  }
  state.counters["stars"] = static_cast<double>(e.field.Stars.size());
}
BENCHMARK(BM_CcdExposure1024)->Unit(benchmark::kMillisecond);

fs::path BenchFile(const char *name) {
  return fs::temp_directory_path() / ("stelo-bench-" + std::to_string(::getpid()) + "-" + name);
}

struct FitsImage {
  ImgArrayObj img;
  FITSHeaderValues values;
  FitsImage() {
    img.Allocate(1024, 1024);
    UniformRandom rng(3);
    for (float &p : img.pixels) p = static_cast<float>(1000 + 50 * rng.Next());
    values.width = values.height = 1024;
    values.object = "M45";
    values.crpix1 = values.crpix2 = 513;
    values.cd = {-3e-4, 0, 0, -3e-4};
  }
};

// The camera's writer: the whole file to a temporary file, flushed to disk, renamed over the target.
void BM_FitsWrite1024_Stelo(benchmark::State &state) {
  FitsImage f;
  const fs::path file = BenchFile("stelo.fit");
  for (auto _ : state) benchmark::DoNotOptimize(FITSFileObj::WriteFile(file.string(), f.values, f.img));
  fs::remove(file);
  state.SetBytesProcessed(state.iterations() * 4199040);
}
BENCHMARK(BM_FitsWrite1024_Stelo)->Unit(benchmark::kMillisecond);

// cfitsio writing the same pixels: create, the image header, the pixels, close. With `sync` the file is also
// flushed to disk before it counts as written, as the camera's writer does.
void FitsWriteCfitsio(benchmark::State &state, bool sync) {
  FitsImage f;
  const fs::path file = BenchFile("cfitsio.fit");
  for (auto _ : state) {
    fs::remove(file);
    fitsfile *fp = nullptr;
    int status = 0;
    long naxes[2] = {1024, 1024};
    fits_create_file(&fp, file.c_str(), &status);
    fits_create_img(fp, FLOAT_IMG, 2, naxes, &status);
    fits_write_img(fp, TFLOAT, 1, static_cast<LONGLONG>(f.img.pixels.size()), f.img.pixels.data(), &status);
    fits_close_file(fp, &status);
    if (sync) {
      FILE *h = std::fopen(file.c_str(), "rb+");
      if (h) {
        ::fsync(::fileno(h));
        std::fclose(h);
      }
    }
    if (status) state.SkipWithError("cfitsio failed");
  }
  fs::remove(file);
  state.SetBytesProcessed(state.iterations() * 4199040);
}
void BM_FitsWrite1024_Cfitsio(benchmark::State &state) { FitsWriteCfitsio(state, false); }
void BM_FitsWrite1024_CfitsioSynced(benchmark::State &state) { FitsWriteCfitsio(state, true); }
BENCHMARK(BM_FitsWrite1024_Cfitsio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitsWrite1024_CfitsioSynced)->Unit(benchmark::kMillisecond);

// The file's bytes alone (header cards and big-endian pixels), without the disk.
void BM_FitsEncode1024(benchmark::State &state) {
  FitsImage f;
  for (auto _ : state) benchmark::DoNotOptimize(FITSFileObj::Encode(f.values, f.img));
}
BENCHMARK(BM_FitsEncode1024)->Unit(benchmark::kMillisecond);

// The service's answer for a 20' field (the radius the cameras ask for: 1.5 x 10'), catalogue and modelled
// stars to V = 21.5, in the answer format.
void BM_ConeSearchAnswer20(benchmark::State &state) {
  ConeSearchSource source(CatalogueDir());
  ConeQuery q;
  q.raDeg = 3.79 * 15;
  q.decDeg = 24.05;
  q.srDeg = 0.25;
  size_t bytes = 0, stars = 0;
  for (auto _ : state) {
    const auto list = source.Stars(q);
    const std::string answer = FormatConeAnswer(q, list);
    bytes = answer.size();
    stars = list.size();
    benchmark::DoNotOptimize(answer.data());
  }
  state.counters["stars"] = static_cast<double>(stars);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["catalogue"] = source.HasCatalogue() ? 1 : 0;
}
BENCHMARK(BM_ConeSearchAnswer20)->Unit(benchmark::kMillisecond);

// The same over HTTP on a loopback port: the request a camera makes, the answer received.
void BM_ConeSearchAnswer20_Http(benchmark::State &state) {
  ConeServer server(CatalogueDir());
  if (!server.Start("127.0.0.1", 0)) {
    state.SkipWithError("no loopback port");
    return;
  }
  httplib::Client client("127.0.0.1", server.Port());
  const std::string path = "/cgi-bin/vo_cone.cgi?CAT=NOMAD&RA=56.850000&DEC=24.050000&SR=0.25&VERB=1&clr=V&bri=1.0"
                           "&fai=21.5&cftype=ASCII&skey=RA&slf=hh.hhh/dd.ddd";
  for (auto _ : state) {
    auto res = client.Get(path.c_str());
    if (!res || res->status != 200) state.SkipWithError("request failed");
  }
}
BENCHMARK(BM_ConeSearchAnswer20_Http)->Unit(benchmark::kMillisecond);

} // namespace
