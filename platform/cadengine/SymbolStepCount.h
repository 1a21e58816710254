#pragma once
// Counter handed to symbol constructors (steps of a symbol's drawing definition).
class CSymbolStepCount {
public:
    int GetCount() const { return m_Count; }
    void Add(int n = 1) { m_Count += n; }
    void Reset() { m_Count = 0; }

private:
    int m_Count = 0;
};
