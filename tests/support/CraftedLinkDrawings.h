#pragma once
// Drawings whose groups and references close on themselves, or copy themselves past all measure,
// as a damaged or crafted file holds them. The engine refuses to make most of them: their links
// are rewritten in the saved bytes. The line of each is red, from (0, 0) to (10, 10).

#include <cstddef>
#include <cstdint>
#include <vector>

class CCadEntity;
class CCadManager;
class CEntityPLine;
class CEntityReference;

struct SCraftedLinkDrawing {
    const char* Name;
    std::vector<uint8_t> (*Make)();
    size_t Faults; // links the load finds at fault, at least
};
const std::vector<SCraftedLinkDrawing>& CraftedLinkDrawings();

// The line and a chain of `references` references, each showing the one before (the first the
// line), nothing refused: copy k of the line (the one reference k draws) lies 20 k to its right,
// from (20 k, 0) to (20 k + 10, 10).
std::vector<uint8_t> CraftedReferenceChain(int references);
constexpr double kCraftedChainStep = 20;

// The line in `groups` groups one in another (the innermost holds it), as a damaged file, or one
// saved before the nesting was bounded, holds them: past the depth the engine would make, the
// links are rewritten in the saved bytes. Group k (from the outermost, 1) held a point of its
// own until its link was made one to group k + 1: the points stay in the drawing, in no group.
std::vector<uint8_t> CraftedGroupChain(int groups);

// Builders of the engine's own calls (an EUID of 0 is a new one).
CEntityPLine* CraftedLine(CCadManager& m, uint32_t euid, double x0, double y0, double x1, double y1);
CEntityReference* CraftedReference(CCadManager& m, uint32_t euid, CCadEntity* shown, double x, double y);
