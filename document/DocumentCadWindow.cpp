// Finding the CAD window that shows a document.

#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/PrjToken.h"

#include <algorithm>

QObject* CDocument::FindCadWindow(bool activate)
{
    if (activate && m_Project)
        if (SPrjToken* token = m_Project->FindTokenByDocument(this))
            m_Project->OpenWindow(token); // shows it, making it first when the tree can
    auto shows = [&](QObject* w) {
        return w && std::any_of(m_Windows.begin(), m_Windows.end(), [&](const auto& own) { return own.data() == w; });
    };
    // The main window's order of its CAD windows when the project knows it; else the order in
    // which the document's windows registered (only CAD windows register with a document).
    if (m_Project && m_Project->WindowLink().CadWindows) {
        for (QObject* w : m_Project->WindowLink().CadWindows())
            if (shows(w))
                return w;
    }
    for (const auto& w : m_Windows)
        if (w)
            return w.data();
    return nullptr;
}
