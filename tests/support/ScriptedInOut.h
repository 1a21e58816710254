/*
 * Tests fill the public queues, and the code under test drains them through the IInOutManager
 * calls. Points, distances, angles, entities, polylines and rectangles have a queue each, so the
 * order of answers holds within a kind, while the order between kinds is not checked. Prompts and
 * Messages gather the shown texts, and Picks counts the scripted picks, for a test to compare
 * afterwards. The other picks answer 0 at once and leave no trace.
 */
#pragma once
// An interactive input object that answers the picks of dialogs and commands from a script instead
// of a CAD window: each pick takes the next answer of its kind; an empty script is Escape.

#include "document/IInOutManager.h"

#include <QString>
#include <QStringList>

#include <deque>

class TScriptedInOut : public IInOutManager {
public:
    struct SPoint {
        double X, Y, Z;
        // Stays 0 when a script entry gives just the three coordinates.
        uint32_t EUID = 0;
    };
    std::deque<SPoint> Points;
    std::deque<double> Distances;
    std::deque<uint32_t> Entities;
    std::deque<uint32_t> Polylines;
    std::deque<double> Angles;
    struct SRect {
        double X1, Y1, X2, Y2;
    };
    std::deque<SRect> Rectangles;
    QStringList Prompts;
    QStringList Messages;
    // Counts attempts, not answers: two queued points and three GetPoint calls give 3.
    int Picks = 0;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are constant and Release deletes nothing, so the test owns the object and must
    // keep it alive as long as its users.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT ShowMessage(const char16_t* text) override
    {
        Messages << QString::fromUtf16(text);
        return S_OK;
    }
    HRESULT ShowPrompt(const char16_t* text) override
    {
        Prompts << QString::fromUtf16(text);
        return S_OK;
    }
    // Warnings and errors are accepted but not kept, so a test cannot find them in Messages.
    HRESULT ShowWarning(const char16_t*) override { return S_OK; }
    HRESULT ShowError(const char16_t*) override { return S_OK; }
    HRESULT GetPoint(uint32_t* euid, double* x, double* y, double* z) override
    {
        ++Picks;
        if (Points.empty())
            return 0;
        // Copied before pop_front, which destroys the queued element.
        const SPoint p = Points.front();
        Points.pop_front();
        *euid = p.EUID;
        *x = p.X;
        *y = p.Y;
        *z = p.Z;
        return 1;
    }
    HRESULT GetDistance(uint32_t* euid, int32_t, double* distance) override
    {
        ++Picks;
        if (Distances.empty())
            return 0;
        *euid = 0;
        *distance = Distances.front();
        Distances.pop_front();
        return 1;
    }
    // Unscripted picks leave their outputs unwritten and do not raise Picks.
    HRESULT GetElevation(uint32_t*, double*) override { return 0; }
    HRESULT GetAzimuth(uint32_t*, double*) override { return 0; }
    HRESULT GetZenithAngle(uint32_t*, double*) override { return 0; }
    HRESULT GetSlopeAngle(uint32_t*, double*) override { return 0; }
    HRESULT GetAngle(uint32_t* euid, double* angle) override
    {
        ++Picks;
        if (Angles.empty())
            return 0;
        *euid = 0;
        *angle = Angles.front();
        Angles.pop_front();
        return 1;
    }
    HRESULT GetChainage(uint32_t*, double*, double*) override { return 0; }
    HRESULT GetEntity(uint32_t* euid) override { return Next(Entities, euid); }
    HRESULT GetPointEntity(uint32_t*) override { return 0; }
    HRESULT GetSegment(uint32_t*) override { return 0; }
    HRESULT GetPolyline(uint32_t* euid) override { return Next(Polylines, euid); }
    HRESULT GetArc(uint32_t*) override { return 0; }
    HRESULT GetText(uint32_t*) override { return 0; }
    // The codes run opposite to the other picks: GetPoint gives 1 for an answer and 0 for Escape,
    // while here 0 is the answer.
    HRESULT GetRectangle(double* x1, double* y1, double* x2, double* y2) override
    {
        ++Picks;
        // As the program's in/out object: 0 for a dragged box, 0x80000001 for a cancelled pick.
        if (Rectangles.empty())
            return HRESULT(0x80000001);
        const SRect r = Rectangles.front();
        Rectangles.pop_front();
        *x1 = r.X1;
        *y1 = r.Y1;
        *x2 = r.X2;
        *y2 = r.Y2;
        return S_OK;
    }
    HRESULT SelectParcels() override { return 0; }
    HRESULT ActivateCadWindow() override { return S_OK; }
    HRESULT ShowGraphicCursor(const double*, int32_t) override { return S_OK; }
    HRESULT Zoom(double) override { return S_OK; }
    // Both folder calls fail without writing to the caller's buffer.
    HRESULT GetFolder(int32_t, char16_t*, int32_t) override { return E_FAIL; }
    HRESULT GetFolderFile(int32_t, const char16_t*, char16_t*, int32_t) override { return E_FAIL; }

private:
    // Takes the queue by reference so that the pop uses up the script itself. On an empty queue
    // euid keeps the caller's value.
    HRESULT Next(std::deque<uint32_t>& script, uint32_t* euid)
    {
        ++Picks;
        if (script.empty())
            return 0;
        *euid = script.front();
        script.pop_front();
        return 1;
    }
};
