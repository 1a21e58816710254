/*
 * Writes a model as an ESRI ASCII grid or a LandXML surface, and reads the output path from an
 * export request. Text is built in memory and goes through a QSaveFile, so the target is replaced
 * only by a successful commit at the end. The grid writer samples any elevation function, and the
 * mesh variant supplies the mesh's own. Failures return false, or an empty path, with the reason
 * in error when the caller passed one.
 */
#include "platform/tin/TinWriters.h"

#include "platform/tin/TinMesh.h"

#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace tin {
namespace {

std::string Num(double v)
{
    // 17 significant digits identify a double, so 0.1 becomes 0.10000000000000001 and reads back
    // unchanged. The longest result is about 24 characters.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string XmlText(const QString& s)
{
    // Escapes <, >, & and the double quote, which is enough inside double-quoted attributes, and
    // yields UTF-8 as the XML header declares.
    return s.toHtmlEscaped().toStdString();
}

// Writes what is left and renames the temporary file over the target. After a short write the file
// is cancelled, so the old one stays in place.
bool Commit(QSaveFile& f, const std::string& tail, QString* error)
{
    if (!tail.empty() && f.write(tail.data(), qint64(tail.size())) != qint64(tail.size())) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace

QString ExportRequestPath(const S3DModelExportRequest& r, QString* error)
{
    // Looks for the terminator within the 512 units, so an unterminated path is never read past
    // the array.
    for (int i = 0; i < 512; ++i)
        if (r.path[i] == 0) {
            if (i == 0) {
                if (error)
                    *error = QStringLiteral("no output path");
                return {};
            }
            return QString::fromUtf16(r.path, i);
        }
    if (error)
        *error = QStringLiteral("output path longer than 511 characters");
    return {};
}

int64_t GridCount(double extent, double cell)
{
    // Written as a negated test so that a NaN cell is refused too; callers see -1 as an invalid
    // count.
    if (!(cell > 0) || !std::isfinite(extent) || !std::isfinite(cell))
        return -1;
    // Rounds up so the nodes cover the whole extent. For cell 2.5, extent 10 gives 5 nodes and
    // extent 11 gives 6, the last at 12.5; the 1e-8 keeps an exact multiple from gaining a node.
    return int64_t(std::floor((extent + cell - 1e-8) / cell)) + 1;
}

bool WriteEsriGrid(const QString& path, double minX, double minY, double maxX, double maxY, double cell,
                   const std::function<double(double, double)>& zAt, QString* error)
{
    const int64_t cols = GridCount(maxX - minX, cell), rows = GridCount(maxY - minY, cell);
    if (cols < 1 || rows < 1 || cols > 16000 || rows > 16000) {
        if (error)
            *error = QStringLiteral("invalid cell size");
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    std::string out = "ncols " + std::to_string(cols) + "\nnrows " + std::to_string(rows) + "\nxllcenter " + Num(minX) +
                      "\nyllcenter " + Num(minY) + "\ncellsize " + Num(cell) + "\nNODATA_value -9999\n";
    // The format lists the northernmost row first, so rows run from the top down.
    for (int64_t r = rows - 1; r >= 0; --r) {
        const double y = minY + double(r) * cell;
        for (int64_t c = 0; c < cols; ++c) {
            const double z = zAt(minX + double(c) * cell, y);
            if (c)
                out += ' ';
            out += IsDefinedZ(z) ? Num(z) : std::string("-9999");
        }
        out += '\n';
        // Flushes after each MiB or so to keep memory bounded; Commit writes the rest.
        if (out.size() > (1u << 20)) {
            if (f.write(out.data(), qint64(out.size())) != qint64(out.size())) {
                if (error)
                    *error = f.errorString();
                f.cancelWriting();
                return false;
            }
            out.clear();
        }
    }
    return Commit(f, out, error);
}

bool WriteTinEsriGrid(const CTinMesh& mesh, double cell, const QString& path, QString* error)
{
    double x0, y0, z0, x1, y1, z1;
    if (!mesh.Extents(x0, y0, z0, x1, y1, z1) || mesh.TriangleCount() == 0) {
        if (error)
            *error = QStringLiteral("the model has no triangles");
        return false;
    }
    return WriteEsriGrid(
        path, x0, y0, x1, y1, cell, [&](double x, double y) { return mesh.ElevationAt(x, y); }, error);
}

bool WriteTinLandXml(const CTinMesh& mesh, const QString& projectName, const QString& tinName, const QString& path,
                     QString* error, uint32_t* skipped)
{
    if (skipped)
        *skipped = 0;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // File id of each mesh vertex, 0 until it is written. Mesh vertices count from 1, hence the
    // extra entry.
    std::vector<uint32_t> id(mesh.VertexCount() + 1, 0);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" version=\"1.2\">\n"
                      "  <Project name=\"" +
                      XmlText(projectName) + "\"/>\n  <Surfaces>\n    <Surface name=\"" + XmlText(tinName) +
                      "\">\n      <Definition surfType=\"TIN\">\n        <Pnts>\n";
    uint32_t next = 0, bad = 0;
    // Faces are collected apart because the points, found during the same pass, must precede them
    // in the file.
    std::string faces;
    for (uint32_t t = 0; t < mesh.TriangleSlots(); ++t) {
        if (!mesh.TriangleAlive(t))
            continue;
        bool ok = true;
        // All corners are checked before anything is emitted, so a skipped triangle leaves neither
        // a partial face nor unused points.
        for (int i = 0; i < 3; ++i)
            ok = ok && IsDefinedZ(mesh.Vertex(mesh.Corner(t, i)).z);
        if (!ok) {
            ++bad;
            continue;
        }
        faces += "          <F>";
        for (int i = 0; i < 3; ++i) {
            const uint32_t v = mesh.Corner(t, i);
            // Ids follow first use: corners 7, 3, 9 of the first triangle become 1, 2, 3. Vertices
            // of no written triangle are left out.
            if (!id[v]) {
                id[v] = ++next;
                const SVertex& p = mesh.Vertex(v);
                out += "          <P id=\"" + std::to_string(next) + "\">" + Num(p.y) + " " + Num(p.x) + " " +
                       Num(p.z) + "</P>\n";
            }
            faces += (i ? " " : "") + std::to_string(id[v]);
        }
        faces += "</F>\n";
    }
    out += "        </Pnts>\n        <Faces>\n" + faces +
           "        </Faces>\n      </Definition>\n    </Surface>\n"
           "  </Surfaces>\n</LandXML>\n";
    if (skipped)
        *skipped = bad;
    if (f.write(out.data(), qint64(out.size())) != qint64(out.size())) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    return Commit(f, {}, error);
}

} // namespace tin
