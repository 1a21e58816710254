/*
 * Runs one import from driver to drawing and returns what happened as flags, an error text and
 * report lines. The job is read and turned into a point plan before the drawing is touched; then
 * come the question about an earlier import, the request for an irreversible change, and the
 * placing. A failure or refusal returns early with the result filled so far. The log gets its
 * record only after the points are in, so an import that came to nothing raises no question next
 * time.
 */
#include "modules/Fldbk/FldbkJobImport.h"

#include "modules/Fldbk/FldbkJobPoints.h"
#include "modules/Fldbk/FldbkJobReader.h"
#include "modules/Fldbk/FldbkMessages.h"
#include "document/Rav3OMain.h"
#include "platform/cadengine/ICadManager.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

// Empty when the document gives no folder; LoadDriver then gets an empty settings path.
QString SettingsFolder(IRav3OMain* document)
{
    CLWideStr folder;
    if (FAILED(document->GetFolder(10100, &folder)) || folder.ToQString().isEmpty())
        return QString();
    return QDir(folder.ToQString()).filePath(QStringLiteral("DRD"));
}

// A count of zero leaves no line, so the report names only what occurred.
void AddCount(QStringList& report, int32_t id, int64_t n)
{
    if (n > 0)
        report << FldbkMsg(id).arg(n);
}

// What the driver and the job could not use, and what of the job gave no point.
void ReportLeftOut(QStringList& report, const CFldbkJobReader& reader, const TDRJobImp& job,
                   const TFldbkPointPlan& plan)
{
    const TFldbkJobReduction& r = plan.reduction;
    AddCount(report, 152, r.fromStationWithoutCoordinates);
    AddCount(report, 162, r.incomplete);
    AddCount(report, 163, r.badDistance);
    AddCount(report, 164, r.badZenith);
    AddCount(report, 153, plan.stationsWithoutCoordinates);
    AddCount(report, 154, plan.knownWithoutCoordinates);
    AddCount(report, 155, plan.repeatedNames);
    AddCount(report, 156, plan.outOfRange);
    AddCount(report, 161, plan.unnamed);
    for (const auto& [what, n] : reader.Host().Unread())
        report << FldbkUnreadText(what, n);
    // one message a kind of what the job could not place, in the kinds' order
    static_assert(int(TDRDropKind::Count) == 6, "a message for every kind");
    // Kind 0 takes message 176 and kind 5 message 181, so the enum's order and the message numbers
    // must stay in step.
    for (int k = 0; k < int(TDRDropKind::Count); ++k)
        AddCount(report, 176 + k, job.Drops().Count(TDRDropKind(k)));
}

// How many observations became points, and by which orientation rule their stations turned.
void ReportReduction(QStringList& report, const TFldbkJobReduction& r)
{
    AddCount(report, 165, r.reduced);
    AddCount(report, 166, r.stationsByRule[int(TFldbkOrientationRule::Instrument)]);
    AddCount(report, 167, r.stationsByRule[int(TFldbkOrientationRule::Backsight)]);
    AddCount(report, 202, r.stationsByRule[int(TFldbkOrientationRule::UnnamedBacksight)]);
    AddCount(report, 168, r.stationsByRule[int(TFldbkOrientationRule::HzAsAzimuth)]);
    AddCount(report, 169, r.knownTargets);
}

} // namespace

TFldbkImportResult CFldbkJobImport::Run(IRav3OMain* document, const TFldbkImportChoice& choice, CFldbkImportLog* log,
                                        QWidget* parent)
{
    TFldbkImportResult result;
    ICadManager* cad = nullptr;
    if (!document || FAILED(document->GetCadManager(&cad)) || !cad) {
        result.error = FldbkMsg(144);
        return result;
    }
    const QString source = choice.download ? FldbkMsg(115) : QDir::toNativeSeparators(choice.file);
    CFldbkJobReader reader;
    if (!reader.LoadDriver(choice.driverPath, SettingsFolder(document))) {
        result.error = reader.Error();
        return result;
    }
    TDRJobImp job;
    const bool read = choice.download ? reader.Download(choice.modelIndex, job, parent)
                                      : reader.ReadFile(choice.modelIndex, choice.file, job, parent);
    if (!read) {
        result.error = reader.Error();
        return result;
    }
    const TFldbkPointPlan plan = PlanJobPoints(job);
    QStringList leftOut;
    ReportLeftOut(leftOut, reader, job, plan);
    // The left-out lines go along with the error, since they tell why a job that was read gave no
    // points.
    if (plan.points.empty()) {
        result.error = FldbkMsg(139);
        result.report = QStringList{FldbkMsg(139)} + leftOut;
        return result;
    }

    // Filled in place through the reference, so the early returns below still carry the file,
    // driver and model.
    TFldbkImportRecord& record = result.record;
    record.file = choice.download ? QString() : QDir::cleanPath(QFileInfo(choice.file).absoluteFilePath());
    record.driver = reader.DriverName();
    record.model = reader.Models()[size_t(choice.modelIndex)].text[0];
    record.notPlaced = plan.NotPlaced();

    // A job from the instrument has no file to look up and is not asked about; without a log there
    // is nothing to compare with.
    if (log && !record.file.isEmpty())
        if (const TFldbkImportRecord* before = log->FindFile(record.file)) {
            const QString when = QLocale().toString(before->date.toLocalTime(), QLocale::ShortFormat);
            if (brvMsgBox(parent, FldbkMsg(143).arg(source, when), FldbkMsg(110), MB_YESNO | MB_ICONQUESTION) !=
                IDYES) {
                result.cancelled = true;
                result.report << FldbkMsg(159);
                return result;
            }
        }
    // Asked only once there are points to place and the user has agreed to a repeated import,
    // because the undo history goes with it. A false answer ends the import as cancelled.
    if (!document->OnIrreversibleChange(1)) {
        result.cancelled = true;
        result.report << FldbkMsg(159);
        return result;
    }
    std::vector<TFldbkCodePair> pairs;
    QString why;
    // PlacePlannedPoints takes back what it placed when it fails, so the placed flag stays false
    // and no record reaches the log.
    if (!PlacePlannedPoints(cad, plan, &pairs, &why)) {
        result.error = why;
        return result;
    }
    result.placed = true;
    record.placed = int64_t(plan.points.size());
    // One pair for each changed code read back: 20 points with 3 pairs give placed 20 and renamed
    // 3.
    record.renamed = int64_t(pairs.size());
    record.date = QDateTime::currentDateTimeUtc();
    result.report << FldbkMsg(150).arg(source).arg(record.placed);
    ReportReduction(result.report, plan.reduction);
    if (!pairs.empty()) {
        result.report << FldbkMsg(151).arg(pairs.size());
        for (const TFldbkCodePair& p : pairs)
            result.report << FldbkMsg(160).arg(p.existing, p.taken);
    }
    result.report += leftOut;
    if (log)
        log->Add(record);
    return result;
}
