#pragma once
// The forms one dispatch has already visited, so that forwarding a command between the main form
// and child windows never loops. The form that starts a dispatch makes it; it lives as long as the
// dispatch.

#include <QList>

class QWidget;

class TCommandInvokePath {
public:
    explicit TCommandInvokePath(QWidget* first) { m_forms.append(first); }
    void Add(QWidget* form) { m_forms.append(form); }
    bool Contains(const QWidget* form) const { return m_forms.contains(form); }
    int Count() const { return int(m_forms.size()); }
    QWidget* Item(int i) const { return const_cast<QWidget*>(m_forms.at(i)); }

private:
    QList<const QWidget*> m_forms;
};
