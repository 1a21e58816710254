#pragma once
#include "platform/cadengine/CadEntity.h"

// A grid of rows x columns points used to correct a raster image.
class CEntityImageCorrRefGrid : public CCadEntity {
public:
    explicit CEntityImageCorrRefGrid(CCadManager* mgr) : CCadEntity(mgr) {}
    ECadObjType GetObjectID() const override { return ECadObjType::ImageCorrRefGrid; }

    int GetRowCount() const { return m_Rows; }
    int GetColCount() const { return m_Cols; }
    // Resizing a grid of at least 2 x 2 keeps its four corners and re-lays the other vertices
    // between them; a smaller one keeps the points that still fit.
    void SetRowCount(int rows) { Resize(rows, m_Cols); }
    void SetColCount(int cols) { Resize(m_Rows, cols); }
    int GetGridPtCount() const { return int(m_Points.size()); }
    bool GetGridPtCoordsByRC(int row, int col, T_POINT2D& p) const;
    bool SetGridPtCoordsByRC(int row, int col, const T_POINT2D& p);
    bool GetGridPt(int i, T_POINT2D& p) const;
    bool SetGridPt(int i, const T_POINT2D& p);
    // Fills the inner points by bilinear interpolation of the four corners.
    void Rebuild();

    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

private:
    void Resize(int rows, int cols);
    int m_Rows = 0;
    int m_Cols = 0;
    std::vector<T_POINT2D> m_Points;
};
