/*
 * Turns the command lines of check, convert, elevation and tiles into calls on the DEM file code,
 * and maps each command's result to an exit status. Each command reads its options in order, so a
 * repeated option keeps its last value, and an unknown value of a choice falls back to a default.
 * The area options pass through AreaOf; convert and tiles go further through RasterAreaOf, which
 * turns the area into a raster extent and a filter on mesh squares. Failures print a message
 * through Fail; check and convert return 2 when files are damaged or missing.
 */
#include "cli/demcommands.h"

#include "cli/commands.h"

#include "demfiles/check.h"
#include "demfiles/convert.h"
#include "demfiles/elevation.h"
#include "demfiles/tiles.h"
#include "geodata/geodata.h"
#include "geodata/meshcode.h"
#include "queries/areaquery.h"
#include "platform/cnumber.h"
#include "platform/kernel.h"

#include <cstdio>
#include <optional>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// True when a file of kind n.kind belongs to the editions asked for. Dem10m drops third-level
// kinds, Dem5m keeps only five-metre kinds, and Both keeps every kind.
bool OfEditions(EditionChoice editions, const DemName& n)
{
    return !((editions == EditionChoice::Dem10m && IsThirdLevel(n.kind)) ||
             (editions == EditionChoice::Dem5m && !IsFiveMeter(n.kind)));
}

// The area options of a command; false with the message printed.
bool AreaOf(const CommandSpec& spec, const ParsedArguments& a, AreaArguments& area, AreaSelection& selection)
{
    // With no area option given, selection is left as constructed and is never resolved.
    std::string error;
    if (!ReadAreaArguments(a, area, error)) {
        Fail(std::string(spec.name) + ": " + error);
        return false;
    }
    return !area.Given() || ResolveArea(spec.name, area, selection);
}

// The area options of convert and tiles, as the extent of their raster and the files they read;
// false with the message printed. No area leaves both unset: the inputs' squares.
bool RasterAreaOf(const CommandSpec& spec, const ParsedArguments& a, EditionPick edition, DemCellOptions& cells)
{
    AreaArguments area;
    AreaSelection selection;
    if (!AreaOf(spec, a, area, selection))
        return false;
    if (!area.Given())
        return true;
    // A box with height and width is the extent itself; any other area, the rectangle around
    // the squares files lists for it. Either way the files are those the box rule takes.
    const AreaQuery& q = selection.query;
    std::optional<GeoRect> extent;
    // The box is taken as the extent only when it has a positive height and width; a box of zero
    // size, like any other kind of area, goes to the catalogue branch below.
    if (selection.kind == AreaSelection::Kind::Query && q.kind == AreaQuery::Kind::Box && q.box.north > q.box.south &&
        q.box.east > q.box.west) {
        extent = q.box;
    } else {
        // Both Dem1m and Dem5m search the 5 m catalogue edition, Dem10m searches the 10 m one, and
        // Best searches both.
        const EditionChoice editions = edition == EditionPick::Dem10m ? EditionChoice::Dem10m
                                       : edition == EditionPick::Best ? EditionChoice::Both
                                                                      : EditionChoice::Dem5m;
        // RectangleAround leaves the optional empty when the catalogue lists no file for the area,
        // which is caught just below.
        extent = RectangleAround(FindSelectionFiles(selection, editions));
    }
    if (!extent) {
        Fail(std::string(spec.name) + ": the area holds no square of the catalogue");
        return false;
    }
    cells.bbox = GeoBox{extent->south, extent->west, extent->north, extent->east};
    // The lambda holds its own copy of the extent, so it stays valid after this function returns.
    cells.inArea = [box = *extent](const DemName& n) { return BoxTakesSquare(box, n.mesh); };
    return true;
}

// --edition of convert and tiles.
EditionPick EditionPickOf(const std::string& v)
{
    // Only "1m", "10m" and "5m" are recognised; any other text, including an empty one, picks
    // Best.
    return v == "1m" ? EditionPick::Dem1m : v == "10m" ? EditionPick::Dem10m : v == "5m" ? EditionPick::Dem5m
                                                                                         : EditionPick::Best;
}

} // namespace

int DemCheck(const CommandSpec&, const ParsedArguments& a, char*)
{
    // Defaults that hold when neither --edition nor --format is given.
    EditionChoice editions = EditionChoice::Both;
    CheckFormat format = CheckFormat::Text;
    std::string error;
    for (const auto& [name, v] : a.options) {
        if (name == "--edition") {
            editions = v == "10m" ? EditionChoice::Dem10m : v == "5m" ? EditionChoice::Dem5m : EditionChoice::Both;
        } else if (name == "--format") {
            format = v == "csv" ? CheckFormat::Csv : v == "json" ? CheckFormat::Json : CheckFormat::Text;
        }
    }
    AreaArguments area;
    std::string areaError;
    // The area options are read before the operand count is checked, so a bad area is reported
    // first.
    if (!ReadAreaArguments(a, area, areaError))
        return Fail("check: " + areaError);
    if (a.operands.size() != 1)
        return Fail("check: give one folder (try check --help)");
    FoundFiles found;
    // A folder that exists but cannot be searched by FindDemFiles is reported with the same
    // message as a missing one, and error goes unused.
    if (access(a.operands[0].c_str(), F_OK) != 0 || !FindDemFiles({a.operands[0]}, found, error))
        return Fail("check: no such folder: " + a.operands[0]);
    AreaSelection selection;
    if (area.Given() && !ResolveArea("check", area, selection))
        return 1;
    // ValidateFound runs before any notes or rows are produced from found.
    ValidateFound(found);
    // selection is captured by reference; the lambda is used only on the area path, where
    // ResolveArea has filled it.
    auto inArea = [&](const DemName& n) { return OfEditions(editions, n) && SelectionTakesSquare(selection, n.mesh); };
    for (const std::string& note : area.Given() ? FoundNotes(found, inArea) : FoundNotes(found))
        std::fprintf(stderr, "%s\n", note.c_str());
    // With no area there is no catalogue to compare against: every file found is listed, and the
    // status is 2 only when at least one is damaged.
    if (!area.Given()) {
        const std::vector<CheckRow> rows = ListFound(found);
        std::fputs(FormatFoundRows(rows, format).c_str(), stdout);
        for (const std::string& line : TotalsByKind(rows))
            std::fprintf(stderr, "%s\n", line.c_str());
        if (rows.empty())
            std::fprintf(stderr, "no DEM file in %s\n", a.operands[0].c_str());
        return CountCheckRows(rows).damaged ? 2 : 0;
    }

    // One row per file: the catalogue repeats a file for each prefecture it touches.
    std::vector<ExpectedDemFile> expected;
    // The views point into the entries of listed, which lives until the end of the function.
    std::set<std::tuple<DemEdition, std::string_view, std::string_view>> seen;
    std::vector<AreaFile> listed = FindSelectionFiles(selection, editions);
    // After sorting, duplicates sit next to each other; the sort is stable, so among equal entries
    // the one listed first keeps its place and its mesh ends up in expected.
    std::stable_sort(listed.begin(), listed.end(), [](const AreaFile& x, const AreaFile& y) {
        return std::tie(x.edition, x.zipName, x.xmlName) < std::tie(y.edition, y.zipName, y.xmlName);
    });
    for (const AreaFile& f : listed)
        if (seen.emplace(f.edition, f.zipName, f.xmlName).second)
            expected.push_back(ExpectedDemFile{f.edition == DemEdition::Dem10m ? "10m" : "5m", std::string(f.zipName),
                                               std::string(f.xmlName), f.mesh});
    const std::vector<CheckRow> rows = CompareWithCatalogue(expected, found, inArea);
    std::fputs(FormatCheckRows(rows, format).c_str(), stdout);
    const CheckTotals t = CountCheckRows(rows);
    std::fprintf(stderr, "%zu present, %zu covered, %zu missing, %zu unconfirmed, %zu damaged, %zu unlisted\n",
                 t.present, t.covered, t.missing, t.unconfirmed, t.damaged, t.unlisted);
    // A missing or damaged file gives status 2; covered, unconfirmed and unlisted files alone
    // leave it at 0.
    return t.missing || t.damaged ? 2 : 0;
}

int DemConvert(const CommandSpec& spec, const ParsedArguments& a, char*)
{
    ConvertOptions o;
    for (const auto& [name, v] : a.options) {
        double code = 0;
        if (name == "--out") {
            o.out = v;
        } else if (name == "--edition") {
            o.edition = EditionPickOf(v);
        } else if (name == "--epsg") {
            // The code must be a whole number from 1 to 999999. For example "6677" passes, while
            // "6677.5" fails the comparison with its int cast.
            if (!ParseNumberC(v, code) || code < 1 || code > 999999 || code != static_cast<int>(code))
                return Fail("convert: --epsg wants an EPSG code, a whole number (got '" + v + "')");
            o.epsg = static_cast<int>(code);
        } else if (name == "--resolution") {
            // The negated comparison also rejects NaN, which a plain "code <= 0" test would let
            // through.
            if (!ParseNumberC(v, code) || !(code > 0) || code > 1e6)
                return Fail("convert: --resolution wants a cell size in metres, more than 0 (got '" + v + "')");
            o.resolution = code;
        }
    }
    DemCellOptions area;
    // The options loop runs first because RasterAreaOf needs the edition already chosen.
    if (!RasterAreaOf(spec, a, o.edition, area))
        return 1;
    if (o.out.empty())
        return Fail("convert: --out FILE.tif is required");
    if (a.operands.empty())
        return Fail("convert: give at least one input (try convert --help)");
    o.bbox = area.bbox;
    o.inArea = area.inArea;
    o.inputs = a.operands;
    // Progress is drawn only on a terminal, since it redraws one line with carriage returns.
    o.progress = !a.Has("--quiet") && isatty(STDERR_FILENO);
    return ConvertDemFiles(o, stderr);
}

int DemElevation(const CommandSpec& spec, const ParsedArguments& a, char*)
{
    // operands[0] is the folder; every later operand is a point.
    if (a.operands.empty())
        return Fail("elevation: give a folder (try elevation --help)");
    const bool bilinear = a.Has("--bilinear");
    AreaArguments area;
    AreaSelection selection;
    if (!AreaOf(spec, a, area, selection))
        return 1;
    // Points given as operands come before --at, and only the first --at counts, because after one
    // push points is no longer empty.
    std::vector<std::string> points(a.operands.begin() + 1, a.operands.end());
    // The point of --at is asked for when no other is.
    for (const auto& [name, v] : a.options)
        if (name == kAtOption.name && points.empty())
            points.push_back(v);
    // Every point is read before anything is looked up: a bad one is exit status 1 at once.
    auto parse = [](const std::string& text) {
        std::optional<PointArgument> p = ParsePointLine(text);
        // A latitude must lie in [-90, 90] and a longitude in [-180, 360]; NaN fails every
        // comparison, so it is rejected too.
        if (p && !(p->lat >= -90 && p->lat <= 90 && p->lon >= -180 && p->lon <= 360))
            p.reset();
        return p;
    };
    FoundFiles found;
    std::string error;
    if (access(a.operands[0].c_str(), F_OK) != 0 || !FindDemFiles({a.operands[0]}, found, error))
        return Fail("elevation: no such folder: " + a.operands[0]);
    for (const DamagedSource& d : found.damaged)
        std::fprintf(stderr, "tesselo-cli: elevation: skipped %s: %s\n", d.shownPath.c_str(), d.reason.c_str());
    // This check runs before the area filter, so an area that keeps none of the files still
    // answers each point with nan instead of failing.
    if (found.files.empty())
        return Fail("elevation: no DEM file in " + a.operands[0]);
    // An area leaves the files of its squares; a point outside them answers nan.
    if (area.Given())
        std::erase_if(found.files, [&](const DemSource& s) { return !SelectionTakesSquare(selection, s.name.mesh); });
    ElevationLookup lookup(found);
    // Used for both point sources: it prints one tab-separated line per point, latitude and
    // longitude as the user typed them, then the height with two decimals, the edition and the XML
    // name, or nan with those two fields empty.
    auto answer = [&](const std::string& text) {
        const std::optional<PointArgument> p = parse(text);
        if (!p) {
            Fail("elevation: not a point (LAT,LON, LAT LON or LAT<TAB>LON): '" + text + "'");
            return false;
        }
        const ElevationAnswer e = lookup.At(p->lat, p->lon, bilinear);
        // Damage and unused-copy notes found during the lookup go to stderr right after the point
        // that caused them.
        for (const std::string& d : lookup.TakeDamaged())
            std::fprintf(stderr, "tesselo-cli: elevation: skipped %s\n", d.c_str());
        for (const std::string& d : lookup.TakeNotUsed())
            std::fprintf(stderr, "tesselo-cli: elevation: %s\n", d.c_str());
        if (e.found)
            std::printf("%s\t%s\t%.2f\t%s\t%s\n", p->latText.c_str(), p->lonText.c_str(), e.value, e.edition,
                        e.xmlName.c_str());
        else
            std::printf("%s\t%s\tnan\t\t\n", p->latText.c_str(), p->lonText.c_str());
        return true;
    };
    // Points from the command line are all checked before any is answered, so a bad one produces
    // no output at all.
    if (points.size() > 0) {
        for (const std::string& p : points)
            if (!parse(p))
                return Fail("elevation: not a point (LAT,LON, LAT LON or LAT<TAB>LON): '" + p + "'");
        for (const std::string& p : points)
            answer(p);
        return 0;
    }
    std::string line;
    int status = 0;
    // Points read from stdin are answered one by one: a bad line is reported and sets status 1,
    // but the lines after it are still answered.
    while (std::getline(std::cin, line)) {
        // A line with nothing but spaces, tabs or carriage returns is skipped without error.
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        if (!answer(line))
            status = 1;
    }
    return status;
}

namespace {

// "MIN-MAX" or one zoom.
bool ParseZoomRange(const std::string& v, int& minZoom, int& maxZoom)
{
    // A part must be one or two digits no greater than kMaxTileZoom; the digits-only test rules
    // out signs and spaces, and the length limit keeps stoi in range.
    auto zoom = [](const std::string& t, int& z) {
        if (t.empty() || t.size() > 2 || t.find_first_not_of("0123456789") != std::string::npos)
            return false;
        z = std::stoi(t);
        return z <= kMaxTileZoom;
    };
    const size_t dash = v.find('-');
    // A single zoom sets both ends; for example "7" gives min 7 and max 7.
    if (dash == std::string::npos)
        return zoom(v, minZoom) && zoom(v, maxZoom);
    // "5-12" gives min 5 and max 12; "12-5" fails the order test, and "5-" fails because its
    // second part is empty.
    return zoom(v.substr(0, dash), minZoom) && zoom(v.substr(dash + 1), maxZoom) && minZoom <= maxZoom;
}

} // namespace

int DemWebTiles(const CommandSpec& spec, const ParsedArguments& a, char*)
{
    TilesOptions o;
    for (const auto& [name, v] : a.options) {
        if (name == "--out") {
            o.out = v;
        } else if (name == "--encoding") {
            // Only "terrarium" and "mapbox" are matched; any other value picks Gsi.
            o.encoding = v == "terrarium" ? TileEncoding::Terrarium : v == "mapbox" ? TileEncoding::Mapbox : TileEncoding::Gsi;
        } else if (name == "--zoom") {
            if (!ParseZoomRange(v, o.minZoom, o.maxZoom))
                return Fail("tiles: --zoom takes MIN-MAX or one zoom, 0 to " + std::to_string(kMaxTileZoom) + " (got '" +
                            v + "')");
        } else if (name == "--tile-size") {
            // Any value other than "512" means 256.
            o.tileSize = v == "512" ? 512 : 256;
        } else if (name == "--nodata") {
            // A --nodata value other than "transparent" turns transparency off, even if an earlier
            // --nodata had turned it on.
            o.transparent = v == "transparent";
        } else if (name == "--edition") {
            o.cells.edition = EditionPickOf(v);
        }
    }
    // The loop above must finish first, because the edition decides which catalogue files bound
    // the area; the extent and square filter are written into o.cells.
    if (!RasterAreaOf(spec, a, o.cells.edition, o.cells))
        return 1;
    if (o.out.empty())
        return Fail("tiles: --out PATH is required");
    if (a.operands.empty())
        return Fail("tiles: give at least one input (try tiles --help)");
    o.cells.inputs = a.operands;
    o.cells.progress = !a.Has("--quiet") && isatty(STDERR_FILENO);
    return MakeTiles(o, stderr);
}
