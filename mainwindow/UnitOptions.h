#pragma once
// The units and decimals of the number manager as the main ini file keeps them ([UNITA_MISURA]).
// A missing or refused value leaves the manager's own value, which at start is the default.

class CBrvNoManager;
class TIniManager;

void LoadUnitOptions(const TIniManager& ini, CBrvNoManager& numbers);
void SaveUnitOptions(TIniManager& ini, const CBrvNoManager& numbers);
