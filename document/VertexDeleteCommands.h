#pragma once
// The commands that take a polyline's vertices away as part of an undo step.

class CCadManager;
class CEntityPLine;
class TCommandPerformerGroup;

// Appends the commands that delete a polyline's vertices, last first. A group that runs its
// children as they are added frees each vertex at once, so the one before is found first.
void AddVertexDeleteCommands(TCommandPerformerGroup* group, CCadManager* m, CEntityPLine* pline);
