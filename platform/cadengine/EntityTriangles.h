#pragma once
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/com/SmartRef.h"
#include "platform/tin/ITrgManager.h"

#include <vector>

// A TIN: a counted triangulation manager, its display switches and the unique ids of the
// entities it was built from. Saved with the entity.
class CEntityTriangles : public CCadEntity, public I3DModel {
public:
    // creation 7 adds the entity to the drawing as the program creates it
    explicit CEntityTriangles(CCadManager* mgr, int creation = 0);
    ~CEntityTriangles() override;
    ECadObjType GetObjectID() const override { return ECadObjType::Triangles; }

    // The manager with a reference for the caller, or null.
    ITrgManager* GetTRGManagerObject() const;
    // Keeps its own reference; null clears.
    void SetTRGManagerObject(ITrgManager* m);
    bool IsEmpty() const;
    void CalcTotalAreas(double& area2D, double& area3D) const;

    // bits 1 points, 2 vertices, 4 breaklines, 8 texts, 16 contour lines
    uint32_t GetTrgMode() const { return m_Mode; }
    void SetTrgMode(uint32_t m) { m_Mode = m; }
    std::vector<gcUNIQUEID>* GetListOfSourceEntityIDs(bool create);
    void SetListOfSourceEntityIDs(const std::vector<gcUNIQUEID>& ids) { m_SourceIds = ids, m_HasSourceIds = true; }

    bool GetShade() const { return m_View & ViewShade; }
    void SetShade(bool on) { SetView(ViewShade, on); }
    bool GetUseZBuffer() const { return m_View & ViewZBuffer; }
    void SetUseZBuffer(bool on) { SetView(ViewZBuffer, on); }
    bool GetHideEdges() const { return m_View & ViewHideEdges; }
    void SetHideEdges(bool on) { SetView(ViewHideEdges, on); }
    bool GetHiliteConstraints() const { return m_View & ViewHilite; }
    void SetHiliteConstraints(bool on) { SetView(ViewHilite, on); }
    bool GetFastDraw() const { return m_View & ViewFastDraw; }
    void SetFastDraw(bool on) { SetView(ViewFastDraw, on); }
    bool IsCopyToCBEnabled() const { return m_View & ViewCopyToCB; }
    void EnableCopyToCB(bool on) { SetView(ViewCopyToCB, on); }
    bool GetNoRebuild() const { return m_View & ViewNoRebuild; }
    void SetNoRebuild(bool on) { SetView(ViewNoRebuild, on); }

    // Why a saved TIN could not be read; the model is then empty and its section is kept.
    enum class ELoadError { None, SectionCut, UnknownSection, MeshRefused };
    ELoadError GetModelLoadErrorKind() const { return m_LoadErrorKind; }
    // What went wrong, as the loader or the TIN engine put it (for the log; the user is told by kind).
    const QString& GetModelLoadError() const { return m_LoadError; }
    // The TIN section as it was loaded, when it could not be read: it is saved back unchanged until
    // the model is rebuilt or edited, so that a damaged model is never overwritten by an empty one
    // (and a later program that reads it still finds it).
    const std::vector<uint8_t>& GetUnreadSection() const { return m_UnreadSection; }

    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

    // I3DModel
    int32_t I3DModel_GetKind() const override { return KindTin; }
    QString I3DModel_GetName() const override;
    ITrgManager* I3DModel_GetTrgManager() const override { return GetTRGManagerObject(); }
    CEntityTriangles* I3DModel_CastToTriangles() override { return this; }
    CEntityPointCloud* I3DModel_CastToPointCloud() override { return nullptr; }
    bool I3DModel_GetPlanExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    bool I3DModel_Get3DExtents(double& minX, double& minY, double& minZ, double& maxX, double& maxY,
                               double& maxZ) const override;
    double I3DModel_GetElevation(double x, double y) const override;
    bool I3DModel_Translate(double dx, double dy, double dz) override;
    void I3DModel_ResetColors() override;
    bool I3DModel_IsLockedAgainstChange() const override { return IsNoChange() || IsPositionLocked(); }
    HRESULT I3DModel_Export(const tin::S3DModelExportRequest& request, QString* error) override;

private:
    enum : uint32_t {
        ViewShade = 1,
        ViewZBuffer = 2,
        ViewHideEdges = 4,
        ViewHilite = 8,
        ViewFastDraw = 16,
        ViewCopyToCB = 32,
        ViewNoRebuild = 64,
    };
    void SetView(uint32_t bit, bool on) { m_View = on ? (m_View | bit) : (m_View & ~bit); }

    uint32_t m_Mode = 1;
    uint32_t m_View = ViewHilite;
    TSmartRef<ITrgManager> m_Manager;
    std::vector<gcUNIQUEID> m_SourceIds;
    bool m_HasSourceIds = false;
    QString m_LoadError;
    ELoadError m_LoadErrorKind = ELoadError::None;
    std::vector<uint8_t> m_UnreadSection;
};
