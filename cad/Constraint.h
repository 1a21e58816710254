#pragma once
// A cursor constraint: a fixed geometry the pointer is projected onto while the panel holds it
// and its switch is on. It is built by interactive picks in its CAD window.

#include "platform/geometry/GeoTypes.h"

class TCadWindowBase;

class CConstraint {
public:
    // 0 created, 1 being set up (its picks run), 2 set up.
    enum EState { Created = 0, SettingUp = 1, Ready = 2 };
    explicit CConstraint(TCadWindowBase* window) : m_Window(window) {}
    virtual ~CConstraint() = default;
    CConstraint(const CConstraint&) = delete;
    CConstraint& operator=(const CConstraint&) = delete;

    virtual T_POINT2D Apply(const T_POINT2D& p) const { return p; }
    virtual bool Pick() { return false; }
    // The set-up: state 1 while it runs, 2 after (also when it failed).
    bool Run()
    {
        m_State = SettingUp;
        const bool ok = Pick();
        m_State = Ready;
        return ok;
    }
    int GetState() const { return m_State; }
    TCadWindowBase* GetWindow() const { return m_Window; }

protected:
    TCadWindowBase* m_Window;
    int m_State = Created;
};
