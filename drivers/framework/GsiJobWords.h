#pragma once
// What the GSI job readers do alike with the words of a row: the measurement words of an
// observation and the set-up step that an instrument height on an observation row takes.

#include "drivers/framework/GsiRowCodec.h"
#include "drivers/framework/HostInterface.h"
#include "platform/com/SmartRef.h"

#include <string>
#include <string_view>

// The word's text without its leading zeros; one character is always kept.
std::u16string GsiTextWithoutLeadingZeros(std::u16string_view text);
// Face 2 when the row's vertical angle (word 22) is usable and beyond pi.
bool IsGsiFace2(const GSIFormat::ORVIKGSIROW& row);
// Angles by face (21, 22), distances that are not 0 (31 slope, 32 horizontal, 33 height
// difference), the extra texts of 42 and 72 and the target height of 87. Other words are left
// to the caller.
void ApplyGsiMeasurementWord(IDRMeasuredPoint* point, const GSIFormat::GSIWORD& word, bool face2);
// An instrument height read on an observation row: a station without a usable height takes it;
// one whose height differs by more than a millimetre gives way to a new set-up of the same name
// with the old station's coordinates. True when station was replaced by the new one.
bool ApplyGsiObservationHeight(IDRJob* job, TSmartRef<IDRStation>& station, const std::u16string& name, double height);
