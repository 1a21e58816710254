#pragma once
// The Pitagora job: the job name and the sections STAZIONI, PUNTI, COLLEGAMENTI AVANTI and
// INDIETRO, COMMENTI, STAZ. BASE and DISEGNO, closed by END. Stations and points are numbered by
// codes: station i is 1000 (i + 1), its k-th point 1000 (i + 1) + k + 1.

#include "drivers/framework/HostInterface.h"

#include <cstdint>

struct IStream;

// The most points a station can have: their codes must stay below the next station's.
inline constexpr int32_t PITAGORA_MAX_POINTS = 999;

// S_OK; the link's failure; CO_E_SCM_ERROR, with nothing written, when a station has more
// points than the codes can number.
HRESULT WritePitagoraJob(IDRJob* job, int32_t model, const char16_t* jobName, IStream* target, uint32_t flags);
// S_OK, or the row reader's failure; rows that do not fit their section are passed over.
// unreadRows, when given, gets the count of station, point and link rows of which nothing could
// be placed; headers, comments, the base and drawing rows and the rows under a header the reader
// does not know are not counted.
HRESULT Import_Pitagora(IDRJob* job, int32_t model, int32_t reserved, IStream* source, int64_t* unreadRows = nullptr);
