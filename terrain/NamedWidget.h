#pragma once
// A child widget made with its control name, so that the form's code and its tests find it by
// that name.

#include <QString>
#include <QWidget>

template <class W, class... A> W* NamedWidget(QWidget* parent, const char* name, A&&... args)
{
    auto* w = new W(std::forward<A>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
