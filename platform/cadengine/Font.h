/*
 * Holds one font of the drawing: a face, three style switches and a reference scale, starting as
 * plain Arial at scale 1.
 */
#pragma once
#include "platform/cadengine/CadListObject.h"

class CFont : public CCadListObject {
public:
    // The list argument has no effect: the base class is given the Fonts list whatever the caller
    // passes.
    CFont(CCadManager* mgr, int list = 1) : CCadListObject(mgr, EObjectList::Fonts) { (void)list; }
    ECadObjType GetObjectID() const override { return ECadObjType::Font; }
    void GetParams(QString& face, bool& italic, bool& bold, bool& underline) const
    {
        face = m_Face;
        italic = m_Italic;
        bold = m_Bold;
        underline = m_Underline;
    }
    // Replaces all four together, so a caller changing one reads the others with GetParams first.
    void SetParams(const QString& face, bool italic, bool bold, bool underline)
    {
        m_Face = face;
        m_Italic = italic;
        m_Bold = bold;
        m_Underline = underline;
    }
    // Reference scale of the font sizes.
    double GetScalaRef() const { return m_ScalaRef; }
    void SetScalaRef(double s) { m_ScalaRef = s; }

    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

private:
    QString m_Face = QStringLiteral("Arial");
    bool m_Italic = false;
    bool m_Bold = false;
    bool m_Underline = false;
    double m_ScalaRef = 1.0;
};
