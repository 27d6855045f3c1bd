/*
 * Builds the fixtures the DEM tests run on: the XML text of a DEM file in GSI's layout, GSI-style
 * file names, ZIP archives written header by header, files and fresh temporary folders, and a
 * runner that signals a child program partway through its work. FileXml takes the grid size from
 * the kind and then calls MakeDemXml, which assembles the text line by line and converts it to
 * Shift_JIS only at the very end. MakeZip keeps the local entries and the central directory in two
 * separate buffers and joins them only after the last member. The helpers share no state; they
 * meet only in the file system.
 */
#include "tests/demfiles/demtestfiles.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <csignal>
#include <sys/wait.h>
#include <stdexcept>
#include <unistd.h>
#include <zlib.h>

namespace {

std::string ToShiftJis(const std::string& utf8)
{
    // The whole text is converted in a single iconv call; any character with no Shift_JIS form
    // makes it fail, and the function then throws.
    iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no iconv");
    // A Shift_JIS character takes at most two bytes, so twice the UTF-8 length (plus slack) is
    // always enough room for the output.
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        throw std::runtime_error("iconv failed");
    // outLeft is the unused tail of the buffer; cutting it off leaves exactly the converted bytes.
    out.resize(out.size() - outLeft);
    return out;
}

// Little-endian, the byte order of every ZIP header field: 0x0021 is written as 0x21 then 0x00.
void Put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}

void Put32(std::string& s, uint32_t v)
{
    // The low half goes first, which keeps the 32-bit value little-endian as well.
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}

} // namespace

float TestValue(int32_t mesh, int32_t x, int32_t y)
{
    // Example: mesh 53394611 % 97 = 88, so cell (1, 0) gets 88*50 + 1 + 0 + 1 = 4402. The largest
    // possible value is 96*50 + 63 + 63*0.25 + 1 = 4879.75, and every value is a whole multiple of
    // 0.25, which a float holds exactly.
    return static_cast<float>((mesh % 97) * 50 + (x % 64) + (y % 64) * 0.25 + 1);
}

std::string MakeDemXml(const TestXml& spec)
{
    MeshCells cells;
    const bool placed = MeshSquareCells(spec.mesh, cells);
    char corner[128];
    // The envelope's corners are the square's cell bounds divided by kCellsPerDegree. For a mesh
    // that MeshSquareCells cannot place, all four corners are written as 0.
    const double s = placed ? static_cast<double>(cells.y0) / kCellsPerDegree : 0;
    const double w = placed ? static_cast<double>(cells.x0) / kCellsPerDegree : 0;
    const double n = placed ? static_cast<double>(cells.y0 + cells.height) / kCellsPerDegree : 0;
    const double e = placed ? static_cast<double>(cells.x0 + cells.width) / kCellsPerDegree : 0;
    const std::string nl = spec.crlf ? "\r\n" : "\n";
    std::string x;
    const std::string sp = spec.doubleSpaces ? "  " : " ";
    if (spec.bom)
        x += "\xEF\xBB\xBF";
    x += std::string("<?xml version=\"1.0\" encoding=\"") + (spec.shiftJis ? "Shift_JIS" : "UTF-8") + "\"?>" + nl;
    x += "<Dataset xsi:schemaLocation=\"http://fgd.gsi.go.jp/spec/2008/FGD_GMLSchema FGD_GMLSchema.xsd\" "
         "xmlns:gml=\"http://www.opengis.net/gml/3.2\" xmlns=\"http://fgd.gsi.go.jp/spec/2008/FGD_GMLSchema\" "
         "gml:id=\"Dataset1\">" + nl;
    x += "<gml:description>基盤地図情報メタデータ ID=fmdid:15-3101</gml:description>" + nl;
    x += "<DEM" + sp + "gml:id=\"DEM001\">" + nl + "<fid>fgoid:10-00100-15-6143-" + std::to_string(spec.mesh) + "</fid>" + nl;
    // With an empty date, neither lfSpanFr nor devDate is written, so the only date left is the
    // one in the file's name.
    if (!spec.date.empty())
        x += "<lfSpanFr" + sp + "gml:id=\"DEM001-1\">" + nl + "<gml:timePosition>" + spec.date + "</gml:timePosition>" + nl +
             "</lfSpanFr>" + nl + "<devDate" + sp + "gml:id=\"DEM001-2\">" + nl + "<gml:timePosition>" + spec.date +
             "</gml:timePosition>" + nl + "</devDate>" + nl;
    x += "<type>" + spec.type + "</type>" + nl;
    x += "<mesh>" + std::to_string(spec.mesh) + "</mesh>" + nl;
    x += "<coverage gml:id=\"DEM001-3\">" + nl + "<gml:boundedBy>" + nl;
    x += "<gml:Envelope" + sp + "srsName=\"fguuid:" + spec.srs + ".bl\">" + nl;
    std::snprintf(corner, sizeof corner, "<gml:lowerCorner>%.9f %.9f</gml:lowerCorner>", s, w);
    x += corner + nl;
    std::snprintf(corner, sizeof corner, "<gml:upperCorner>%.9f %.9f</gml:upperCorner>", n, e);
    x += corner + nl;
    x += "</gml:Envelope>" + nl + "</gml:boundedBy>" + nl;
    x += "<gml:gridDomain>" + nl + "<gml:Grid dimension=\"2\" gml:id=\"DEM001-4\">" + nl + "<gml:limits>" + nl +
         "<gml:GridEnvelope>" + nl + "<gml:low>0 0</gml:low>" + nl;
    // GridEnvelope's high is inclusive: a 225 x 150 grid is written as "224 149".
    x += "<gml:high>" + std::to_string(spec.width - 1) + " " + std::to_string(spec.height - 1) + "</gml:high>" + nl;
    x += "</gml:GridEnvelope>" + nl + "</gml:limits>" + nl + "<gml:axisLabels>x y</gml:axisLabels>" + nl +
         "</gml:Grid>" + nl + "</gml:gridDomain>" + nl;
    x += "<gml:rangeSet>" + nl + "<gml:DataBlock>" + nl +
         "<gml:rangeParameters><gml:QuantityList uom=\"DEM構成点\"/></gml:rangeParameters>" + nl + "<gml:tupleList>" +
         nl;
    // Explicit tuples always win. With fillTuples false and no tuples, the tupleList is written
    // empty.
    if (spec.fillTuples && spec.tuples.empty()) {
        char line[64];
        for (int32_t y = 0; y < spec.height; ++y)
            for (int32_t c = 0; c < spec.width; ++c) {
                // Cells before the start point are skipped in the row-major order given by
                // sequenceRule "+x-y", so the tuples begin at the startPoint written further down.
                if (y < spec.startY || (y == spec.startY && c < spec.startX))
                    continue;
                if (spec.terrainSeed) {
                    // A per-cell hash gives up to 2.99 m of noise on top of a smooth sine-cosine
                    // surface; this path never writes sea cells.
                    uint32_t h = spec.terrainSeed * 2654435761u ^ static_cast<uint32_t>(y * 40503 + c * 9973);
                    h ^= h >> 15, h *= 2246822519u, h ^= h >> 13;
                    const double v = 400 + 250 * std::sin((c + spec.mesh % 1000) / 37.0) * std::cos(y / 23.0) +
                                     0.01 * static_cast<double>(h % 300);
                    std::snprintf(line, sizeof line, "地表面,%.2f", v);
                } else if (c == y)
                    std::snprintf(line, sizeof line, "海水面,-9999.");
                else
                    std::snprintf(line, sizeof line, "地表面,%.2f",
                                  static_cast<double>(TestValue(spec.mesh, c, y)) + spec.offset);
                x += line + nl;
            }
    } else {
        for (const std::string& t : spec.tuples)
            x += t + nl;
    }
    x += "</gml:tupleList>" + nl + "</gml:DataBlock>" + nl + "</gml:rangeSet>" + nl;
    x += "<gml:coverageFunction>" + nl + "<gml:GridFunction>" + nl +
         "<gml:sequenceRule order=\"+x-y\">Linear</gml:sequenceRule>" + nl;
    x += "<gml:startPoint>" + std::to_string(spec.startX) + " " + std::to_string(spec.startY) + "</gml:startPoint>" + nl;
    x += "</gml:GridFunction>" + nl + "</gml:coverageFunction>" + nl + "</coverage>" + nl + "</DEM>" + nl +
         "</Dataset>" + nl;
    // Converting last keeps the declared encoding="Shift_JIS" true for every byte of the text.
    return spec.shiftJis ? ToShiftJis(x) : x;
}

std::string DemXmlName(int32_t mesh, DemKind kind, const std::string& date)
{
    const std::string m = std::to_string(mesh);
    // An 8-digit mesh is split 4-2-2 and a 6-digit one 4-2. For example, 53394611 with DEM5A and
    // "20161001" gives FG-GML-5339-46-11-DEM5A-20161001.xml.
    std::string name = "FG-GML-" + m.substr(0, 4) + "-" + m.substr(4, 2);
    if (m.size() == 8)
        name += "-" + m.substr(6, 2);
    std::string k = KindName(kind);
    if (!IsThirdLevel(kind))  // GSI writes the 10 m kinds in lower case
        for (char& c : k)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name + "-" + k + "-" + date + ".xml";
}

std::string DemZipName(int32_t secondLevel, DemKind kind)
{
    const std::string m = std::to_string(secondLevel);
    return "FG-GML-" + m.substr(0, 4) + "-" + m.substr(4, 2) + "-" + KindName(kind) + ".zip";
}

std::string DatedZipName(int32_t secondLevel, DemKind kind, const std::string& date)
{
    // Unlike DemZipName, the mesh here is kept unsplit: 523874 gives
    // FG-GML-523874-DEM5A-20250731.zip.
    return "FG-GML-" + std::to_string(secondLevel) + "-" + KindName(kind) + "-" + date + ".zip";
}

std::string MakeZip(const std::vector<ZipMember>& members)
{
    std::string out, central;
    for (const ZipMember& m : members) {
        std::string data = m.data;
        uint16_t method = 0;
        if (m.deflate) {
            z_stream z{};
            // Window bits of -15 make zlib write raw deflate with no zlib header or trailer, which
            // is what ZIP method 8 expects.
            deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            // The buffer is sized by deflateBound, so the single Z_FINISH call can always write
            // the whole stream in one go.
            std::string packed(deflateBound(&z, static_cast<uLong>(m.data.size())), '\0');
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m.data.data()));
            z.avail_in = static_cast<uInt>(m.data.size());
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = static_cast<uInt>(packed.size());
            deflate(&z, Z_FINISH);
            packed.resize(z.total_out);
            deflateEnd(&z);
            data = packed;
            method = 8;
        }
        // The CRC is always taken over the uncompressed bytes, whatever the method.
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())));
        // Only the uncompressed size lies; the compressed size written next to it is the true
        // length of data. A negative lieAboutSize shrinks the recorded value.
        const uint32_t size = static_cast<uint32_t>(static_cast<int64_t>(m.data.size()) + m.lieAboutSize);
        // The offset of this local header, which the central entry needs so it can point back to
        // it.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        out += "PK\x03\x04";
        Put16(out, 20), Put16(out, 0), Put16(out, method), Put16(out, 0), Put16(out, 0x21);
        Put32(out, crc), Put32(out, static_cast<uint32_t>(data.size())), Put32(out, size);
        Put16(out, static_cast<uint32_t>(m.name.size())), Put16(out, 0);
        out += m.name + data;
        central += "PK\x01\x02";
        Put16(central, 20), Put16(central, 20), Put16(central, 0), Put16(central, method), Put16(central, 0),
            Put16(central, 0x21);
        Put32(central, crc), Put32(central, static_cast<uint32_t>(data.size())), Put32(central, size);
        Put16(central, static_cast<uint32_t>(m.name.size())), Put16(central, 0), Put16(central, 0);
        Put16(central, 0), Put16(central, 0), Put32(central, 0), Put32(central, offset);
        central += m.name;
    }
    // The central directory starts right after the last local entry's data.
    const uint32_t cdOffset = static_cast<uint32_t>(out.size());
    out += central;
    // End record: disk numbers 0, the entry count written twice, the central directory's size and
    // offset, and a comment length of 0.
    out += "PK\x05\x06";
    Put16(out, 0), Put16(out, 0), Put16(out, static_cast<uint32_t>(members.size())),
        Put16(out, static_cast<uint32_t>(members.size()));
    Put32(out, static_cast<uint32_t>(central.size())), Put32(out, cdOffset), Put16(out, 0);
    return out;
}

void WriteFile(const std::string& path, const std::string& data)
{
    // Missing parent folders are created first. Write failures are not reported to the caller.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string TempDir(const std::string& name)
{
    // The process id in the folder name keeps concurrently running test binaries apart.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tesselo-dem-" + std::to_string(getpid()) + "-" + name);
    // Anything left from an earlier run under the same name is removed, so the folder always
    // starts empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string FileXml(int32_t mesh, DemKind kind, TestXml spec)
{
    spec.mesh = mesh;
    // ExpectedGrid overwrites spec's width and height with the grid of the kind, so any size the
    // caller put in spec is ignored.
    ExpectedGrid(kind, spec.width, spec.height);
    return MakeDemXml(spec);
}

void WriteSlowSquare(const std::string& folder)
{
    for (const auto& [mesh, kind] : {std::pair{533946, DemKind::Dem10B}, std::pair{53394611, DemKind::Dem1A}})
        WriteFile(folder + "/" + DemXmlName(mesh, kind), FileXml(mesh, kind));
}

namespace {

bool AnyFileEndingIn(const std::string& dir, const std::string& suffix)
{
    std::error_code ec;
    // With an error_code, a folder that does not exist yet gives no entries and the function
    // returns false; it does not throw.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().ends_with(suffix))
            return true;
    return false;
}

} // namespace

SignalledRun SignalWhenFileAppears(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& dir, const std::string& suffix, int sig)
{
    SignalledRun r;
    const std::string errDir = TempDir("signalled"), errPath = errDir + "/err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        // Only the child reopens stderr, into a file the parent reads once the child is gone; 127
        // reports a failure to redirect or to exec.
        if (!std::freopen(errPath.c_str(), "w", stderr))
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // If fork fails, the run comes back with all its defaults: not signalled, not exited, status
    // -1.
    if (pid < 0)
        return r;
    int status = 0;
    bool ended = false;
    // The file is checked before waitpid on each pass, every 5 ms for up to 60 s. If the child
    // ends first, the loop breaks with signalled false.
    for (int i = 0; i < 12000 && !(r.signalled = AnyFileEndingIn(dir, suffix)); ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        usleep(5000);
    }
    if (!ended) {
        // The chosen signal goes only to a child that created the file. A child still running
        // without it is killed outright.
        kill(pid, r.signalled ? sig : SIGKILL);
        for (int i = 0; i < 6000 && !ended; ++i) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                usleep(10000);
        }
        // After up to another 60 s of polling every 10 ms, SIGKILL and a blocking wait make sure
        // the child is reaped before returning.
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    r.exited = ended && WIFEXITED(status);
    // A child ended by any signal, whether ours or its own, reports -1.
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    {
        // The file is read only after the child has been reaped, so all of its output is in it.
        std::ifstream e(errPath);
        r.err.assign(std::istreambuf_iterator<char>(e), {});
    }
    std::filesystem::remove_all(errDir);
    return r;
}
