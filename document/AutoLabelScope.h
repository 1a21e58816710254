#pragma once

// Points made through a module's point builder take no automatic label: the settings are for the
// points the user makes, and a module asks for a label itself (CreateAutoLabel). While a scope of
// this kind lives, CDocument::CreatePoint adds none. One GUI thread: a plain counter.
class TNoAutoLabelScope {
public:
    TNoAutoLabelScope() { ++Depth(); }
    ~TNoAutoLabelScope() { --Depth(); }
    TNoAutoLabelScope(const TNoAutoLabelScope&) = delete;
    TNoAutoLabelScope& operator=(const TNoAutoLabelScope&) = delete;

    static bool Active() { return Depth() > 0; }

private:
    static int& Depth()
    {
        static int depth = 0;
        return depth;
    }
};
