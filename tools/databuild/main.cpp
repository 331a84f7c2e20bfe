// The star catalogue builder's command line: stelo_databuild --sources DIR --program-dir DIR [--quick] [--threads N].
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "DataBuild.h"

using namespace stelo::databuild;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Usage() {
  std::cerr << "usage: stelo_databuild --sources DIR --program-dir DIR [--quick] [--threads N] [--stamp FILE]\n";
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  BuildConfig cfg;
  std::filesystem::path stamp;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--sources") cfg.sources = value();
    else if (a == "--program-dir") cfg.programDir = value();
    else if (a == "--quick") cfg.fullSky = false;
    else if (a == "--full") cfg.fullSky = true;
    else if (a == "--threads") cfg.threads = std::max(1, std::atoi(value().c_str()));
    else if (a == "--stamp") stamp = value();
    else return Usage();
  }
  if (cfg.sources.empty() || cfg.programDir.empty()) return Usage();

  try {
    const auto start = std::chrono::steady_clock::now();
    auto t = start;
    auto step = [&](const char *what) {
      std::printf("  %-44s %7.2f s\n", what, Seconds(t));
      std::fflush(stdout);
      t = std::chrono::steady_clock::now();
    };
    std::printf("Building the %s star catalogue into %s\n", cfg.fullSky ? "full-sky" : "quick",
                cfg.programDir.string().c_str());

    std::vector<BuildStar> stars = ReadHipparcos(cfg);
    const size_t nHip = stars.size();
    step("Hipparcos/Gaia stars read");
    static DwarfSequence dwarfs;
    if (!dwarfs.Load(cfg.sources / "calibrations" / "EEM_dwarf_UBVIJHK_colors_Teff.txt"))
      throw std::runtime_error("cannot read the dwarf colour sequence");
    PopulationReport population;
    BuildPopulationModel(dwarfs, stars, population);
    step("Population model built");
    size_t tychoDropped = 0;
    std::vector<BuildStar> tycho = ReadTycho(cfg, stars, tychoDropped);
    const size_t nTycho = tycho.size();
    stars.insert(stars.end(), tycho.begin(), tycho.end());
    tycho.clear();
    tycho.shrink_to_fit();
    step("Tycho-2 stars read and matched");
    std::vector<ClusterReport> clusters;
    AddClusters(cfg, stars, clusters);
    step("Cluster members added");

    std::vector<std::string> notes;
    notes.push_back(std::string("Build: ") + (cfg.fullSky ? "full sky" : "quick (bright stars, clusters, full depth in three regions and the Hubble galaxies' fields)"));
    notes.push_back("Hipparcos/Gaia stars read: " + std::to_string(nHip));
    {
      char buf[256];
      std::snprintf(buf, sizeof buf,
                    "Population model: Hipparcos giant fraction %.2f at Mv 0, %.2f at Mv +2; model giants at V 11: "
                    "%.2f in the plane, %.2f at the poles",
                    population.giantFractionMv0, population.giantFractionMv2, population.giantFractionV11Plane,
                    population.giantFractionV11Pole);
      notes.push_back(buf);
    }
    notes.push_back("Tycho-2 stars kept: " + std::to_string(nTycho) + " (same star as a Hipparcos entry: " +
                    std::to_string(tychoDropped) + ")");
    for (const auto &c : clusters) {
      char buf[256];
      std::snprintf(buf, sizeof buf,
                    "Cluster %s: %d members (%d with BP/RP, %d with measured B and V), %d modelled, %d Hipparcos stars kept, %d Tycho stars "
                    "replaced; d = %.0f pc, E(B-V) = %.3f, log age = %.2f, %s",
                    c.name.c_str(), c.members, c.withColours, c.measuredBV, c.modelled, c.matchedHip, c.replacedTycho, c.distance,
                    c.ebv, c.logAge, c.isochrone.c_str());
      notes.push_back(buf);
    }
    const std::vector<HotListPick> pleiades = PickPleiades(cfg, stars);
    if (!cfg.fullSky) AddQuickFields(cfg);
    FieldModelReport field;
    ZoneCounts counts = WriteCatalogue(cfg, stars, field, notes);
    step("Field stars modelled, zone files written");
    const int hot = WritePleiadesHotList(cfg, pleiades);
    std::printf("Pleiades.HTL: %d entries\n", hot);
    PulsarReport pr;
    const std::vector<stelo::PulsarRec> pulsars = ReadPulsars(cfg, pr);
    const int hotPulsars = WritePulsarFiles(cfg, pulsars);
    std::printf("PULSARS.DAT: %zu pulsars of %d (%d without position, period or DM); PEPOCH from POSEPOCH %d, "
                "default epoch %d; W50 from duty cycle %d; S400 derived %d, S1400 derived %d; S600 measured %d, "
                "interpolated %d; no flux %d\nPulsars.HTL: %d entries\n",
                pulsars.size(), pr.read, pr.skipped, pr.epochFromPosition, pr.epochDefault, pr.widthFromDuty,
                pr.s400Derived, pr.s1400Derived, pr.s600Measured, pr.s600Interpolated, pr.noFlux, hotPulsars);
    step("Prepared hot lists written");
    std::printf("NkdEye.dat: %d stars\n", WriteNakedEyeFile(cfg));
    step("Naked-eye star file written");

    const AsteroidReport ast = BuildAsteroids(cfg);
    std::printf("ORBIT\\MPCORB.CMO: %d orbits (%d in both sources, %d unusable); OBJX_MPC.CMO: %d orbits (%d Atens, "
                "%d Apollos, %d Amors); ObjectX.HTL: %d asteroids\n",
                ast.master, ast.duplicates, ast.skipped, ast.subset, ast.atens, ast.apollos, ast.amors, ast.hotList);
    step("Asteroid orbits written");
    const int clusterList = WriteClusterList(cfg, clusters);
    const int isochrones = WriteIsochroneFiles(cfg);
    std::printf("CLUSTERS.DAT: %d clusters; ISOCHRONES: %d files\n", clusterList, isochrones);
    step("Cluster list and isochrones written");

    const SpectraReport spectra = BuildSpectra(cfg);
    std::printf("Spectra: %d stellar templates, %d index entries, %d galaxy templates, %d quasar records "
                "(forest transmission %.2f)\n",
                spectra.stellarFiles, spectra.indexEntries, spectra.galaxyFiles, spectra.quasarRecords,
                spectra.forestTransmission);
    for (const auto &[file, shift] : spectra.galaxyShifts)
      std::printf("  %s: wavelengths moved onto the laboratory scale by %s\n", file.c_str(), shift.c_str());
    step("Spectra written");

    const GalaxyReport gr = BuildGalaxyCatalogue(cfg);
    std::printf("KEPO_GLX.DAT: %d galaxies: OpenNGC %d of %d (%d without redshift, %d without magnitude), 2MRS %d "
                "(%d the same galaxy as one before), SDSS %d (%d the same); %d share a designation\n",
                gr.written, gr.openNGC, gr.openNGCGalaxies, gr.openNGCWithoutZ, gr.openNGCWithoutMag, gr.twoMass,
                gr.twoMassMatched, gr.sdss, gr.sdssMatched, gr.sharedNames);
    const QuasarReport qr = BuildQuasarCatalogue(cfg);
    std::printf("KEPO_QSO.DAT: %d quasars: Veron %d, SDSS %d (%d the same quasar); B-V assigned %d (mean %.3f), "
                "U-B assigned %d (mean %.3f)\n",
                qr.written, qr.veron, qr.sdss, qr.sdssMatched, qr.bvAssigned, qr.meanBV, qr.ubAssigned, qr.meanUB);
    std::printf("KEPO_VStrs.DAT: %d variable stars\n", BuildVariableStarCatalogue(cfg));
    step("Galaxy, quasar and variable-star catalogues written");
    const LSSFieldsReport lss = WriteLSSFields(cfg);
    std::printf("LSSFields.LST: %d survey fields, %d galaxies (%d to %d per field)\n", lss.fields, lss.galaxies,
                lss.fewest, lss.most);
    step("Survey fields written");
    std::printf("IMAGES\\GALAXIES\\GLIMAGES.LST: %d galaxy pictures\n", BuildGalaxyPictures(cfg));
    step("Galaxy pictures written");
    const ClassificationReport cls = BuildClassification(cfg);
    std::printf("Spectra exercises: %d atlas standards, %d program stars, %d spectral lines, %s %d stars, %d "
                "comparison lines, Hubble.HTL %d galaxies\n",
                cls.standards, cls.programStars, cls.spectralLines, kSpecHotListFile, cls.hotStars, cls.comparisonLines,
                cls.hubbleGalaxies);
    step("Classification and redshift data written");

    int64_t totalI = 0, totalF = 0;
    for (int k = 0; k < 24; ++k) {
      totalI += counts.instrument[k];
      totalF += counts.finder[k];
    }
    std::printf("Instrument catalogue: %lld stars; finder catalogue: %lld stars; %lld bytes; %zu model stars in %zu cells\n",
                static_cast<long long>(totalI), static_cast<long long>(totalF), static_cast<long long>(counts.bytes),
                field.modelled, field.cells);
    std::printf("Total %.1f s\n", Seconds(start));
    if (!stamp.empty()) {
      std::FILE *f = std::fopen(stamp.string().c_str(), "w");
      if (f) {
        std::fprintf(f, "%lld %lld\n", static_cast<long long>(totalI), static_cast<long long>(totalF));
        std::fclose(f);
      }
    }
  } catch (const std::exception &e) {
    std::cerr << "stelo_databuild: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
