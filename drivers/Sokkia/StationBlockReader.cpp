#include "drivers/Sokkia/StationBlockReader.h"

#include "drivers/Sokkia/SokkiaRows.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "platform/numbers/RealValue.h"

#include <deque>
#include <string>

namespace {

// Heights are written in millimetres by some instruments: texts without a point are scaled.
constexpr double kHeightScale = 1000.0;

bool NextBlankField(std::u16string_view& rest, std::u16string_view& field)
{
    return NextSeparatedField(rest, field, u' ', false);
}

class TBlockReader {
public:
    explicit TBlockReader(IDRJob* job) : m_job(job) {}

    HRESULT Run(IStream* stream)
    {
        const HRESULT hr = m_rows.Open(stream);
        if (FAILED(hr))
            return hr;
        Read();
        return m_result;
    }
    int64_t Unread() const { return m_unread; }

private:
    // One record: its first field (trimmed) and the rest. Records its end in m_result. A blank line
    // carries nothing where a record is due, so the record is the next line with text; blanks and
    // tabs an editor left at the end of a line are no empty fields.
    bool ReadNextRecord(std::u16string& first, std::u16string& rest)
    {
        std::u16string_view line;
        HRESULT hr = S_OK;
        while ((hr = NextLine(line)) == S_OK && TrimBlanksW(line).empty()) {
        }
        line = TrimTrailingBlanksW(line);
        std::u16string_view f;
        if (hr != S_OK || !NextBlankField(line, f) || EqualsNoCase(TrimBlanksW(f), u"END")) {
            m_result = RowEndResult(hr);
            return false;
        }
        first = Trimmed(f);
        rest.assign(line);
        return true;
    }

    // The next line: those looked at ahead first.
    HRESULT NextLine(std::u16string_view& line)
    {
        if (m_ahead.empty())
            return m_rows.Next(line);
        m_line = std::move(m_ahead.front());
        m_ahead.pop_front();
        line = m_line;
        return S_OK;
    }

    // The k-th line with text (from 0) after the current one, kept for NextLine; false when the
    // rows end before it.
    bool LineAhead(size_t k, std::u16string_view& line)
    {
        size_t seen = 0;
        for (size_t i = 0;; ++i) {
            if (i == m_ahead.size()) {
                std::u16string_view next;
                if (m_rows.Next(next) != S_OK)
                    return false;
                m_ahead.emplace_back(next);
            }
            if (!TrimBlanksW(m_ahead[i]).empty() && seen++ == k) {
                line = m_ahead[i];
                return true;
            }
        }
    }

    // Whether a station block comes next: its number alone on a line, then its set-up line of
    // instrument height, target height, backsight station and three readings. An observation
    // whose name lost its first letter may have been one of a station ("S2", no code line after
    // it) or a point's (its code line after it): a station block after it tells the first, so
    // that the block opens its station and is not read as the observation's code and a reading
    // of the station before.
    bool StationBlockAhead()
    {
        std::u16string_view number, setup, f;
        if (!LineAhead(0, number) || !LineAhead(1, setup))
            return false;
        number = TrimBlanksW(number);
        if (!NextBlankField(number, f) || !number.empty() || !IsNumber(std::u16string(TrimBlanksW(f))))
            return false;
        std::u16string_view r = TrimBlanksW(setup);
        int fields = 0;
        while (NextBlankField(r, f))
            ++fields;
        return fields >= 6;
    }

    double Height(std::u16string_view text) const
    {
        double v = UNDEFINED_REAL;
        m_numbers.DistanceEx(text, v, m_units, kHeightScale);
        return v;
    }
    double Distance(std::u16string_view text) const
    {
        double v = UNDEFINED_REAL;
        m_numbers.Distance(text, v, m_units);
        return v;
    }
    double Angle(std::u16string_view text) const
    {
        double v = UNDEFINED_REAL;
        m_numbers.Angle(text, v, m_units);
        return v;
    }

    // Target height, slope distance, vertical and horizontal angle of the current measured point;
    // with backsight, the backsight station number between the height and the distance.
    bool ReadObservationFields(std::u16string_view rest, bool backsight)
    {
        std::u16string_view f;
        if (!NextBlankField(rest, f))
            return false;
        m_job->SetTargetHeight(Height(f));
        if (backsight) {
            if (!NextBlankField(rest, f))
                return false;
            // a damaged station number names no station: the reading stays without a name
            m_job->SetMeasuredPointName(m_numbers.Text(f) ? (u"S" + std::u16string(f)).c_str() : u"");
        }
        if (!NextBlankField(rest, f))
            return false;
        m_job->SetMeasuredPointValue(DRA_SDIST, Distance(f));
        if (!NextBlankField(rest, f))
            return false;
        m_job->SetMeasuredPointValue(DRA_V, Angle(f));
        if (!NextBlankField(rest, f))
            return false;
        m_job->SetMeasuredPointValue(DRA_HZ, Angle(f));
        return true;
    }

    // A new station from its name and set-up line, then its coordinate line. False ends the read.
    // A damaged name or number of them is told however the read goes on.
    bool NewStation(const std::u16string& name, const std::u16string& ihText, const std::u16string& setupRest)
    {
        const bool more = StationLines(name, ihText, setupRest);
        if (m_numbers.Next())
            ++m_unread;
        return more;
    }
    bool StationLines(const std::u16string& name, const std::u16string& ihText, const std::u16string& setupRest)
    {
        m_previous = name;
        // a damaged number names no station: it still opens one, damaged (told), so that its
        // observations are not placed under the station before it
        if (m_numbers.Text(name))
            m_job->AddStation(name.c_str(), nullptr);
        else
            m_job->AddDamagedStation(nullptr);
        m_job->SetInstrumentHeight(Height(ihText));
        int32_t index = -1;
        m_job->GetCurrentStationIndex(&index);
        if (index > 0) {
            m_job->AddMeasuredPoint(u"", nullptr);
            if (!ReadObservationFields(setupRest, true)) {
                m_result = SOKKIA_E_INCOMPLETE;
                return false;
            }
        }
        std::u16string first, rest;
        if (!ReadNextRecord(first, rest))
            return false;
        m_job->SetStationValue(DRA_NORTH, Real(first));
        std::u16string_view r = rest, f;
        for (int32_t id : {DRA_EAST, DRA_HEIGHT}) {
            if (!NextBlankField(r, f)) {
                m_result = S_OK;
                return false;
            }
            m_job->SetStationValue(id, Real(f));
        }
        // a damaged number of the set-up or its coordinates is missing from the station: told
        return true;
    }

    double Real(std::u16string_view text) const
    {
        double v = UNDEFINED_REAL;
        m_numbers.Real(text, v);
        return v;
    }

    // Whether the fields after an observation's target name are blank or numbers of their kind.
    bool ObservationNumbers(std::u16string_view rest) const
    {
        static const TNumberField kinds[] = {TNumberField::Distance, TNumberField::Distance, TNumberField::Angle,
                                             TNumberField::Angle};
        std::u16string_view f;
        for (TNumberField kind : kinds) {
            if (!NextBlankField(rest, f))
                return true; // a missing field is the read's own failure
            if (!IsBlankOrNumberText(f, kind, m_units))
                return false;
        }
        return true;
    }

    static bool IsNumber(const std::u16string& text)
    {
        double v = UNDEFINED_REAL;
        return ScanRealText(text.c_str(), v);
    }

    void Read()
    {
        std::u16string first, rest;
        if (!ReadNextRecord(first, rest))
            return;
        // lines before the first station number are no part of a block
        while (!IsNumber(first)) {
            ++m_unread;
            if (!ReadNextRecord(first, rest))
                return;
        }
        std::u16string station = u"S" + first;
        std::u16string ih, setup;
        if (!ReadNextRecord(ih, setup))
            return;
        if (!station.empty() && station != m_previous && !NewStation(station, ih, setup))
            return;
        for (;;) {
            if (!ReadNextRecord(first, rest))
                return;
            if (rest.empty()) {
                const std::u16string number = first;
                if (!ReadNextRecord(first, rest))
                    return;
                if (u"S" + number != m_previous) {
                    if (!NewStation(u"S" + number, first, rest))
                        return;
                    continue;
                }
            }
            if (!ObservationNumbers(rest) || DamagedText(first)) {
                // words where the numbers are due, or a damaged name: no observation, and its
                // code line goes with it
                ++m_unread;
                if (!first.starts_with(u'S') && !(DamagedText(first.substr(0, 1)) && StationBlockAhead())) {
                    std::u16string_view line;
                    if (const HRESULT hr = NextLine(line); hr != S_OK) {
                        m_result = RowEndResult(hr);
                        return;
                    }
                }
                continue;
            }
            m_job->AddMeasuredPoint(first.c_str(), nullptr);
            if (!ReadObservationFields(rest, false)) {
                m_result = SOKKIA_E_INCOMPLETE;
                return;
            }
            if (m_numbers.Next())
                ++m_unread;
            if (!first.starts_with(u'S')) {
                std::u16string_view line;
                const HRESULT hr = NextLine(line);
                if (hr != S_OK) {
                    m_result = RowEndResult(hr);
                    return;
                }
                line = TrimTrailingBlanksW(line);
                std::u16string_view f;
                std::u16string code;
                if (NextBlankField(line, f)) {
                    if (EqualsNoCase(TrimBlanksW(f), u"END")) {
                        m_result = S_OK;
                        return;
                    }
                    code = Trimmed(f);
                    if (!line.empty())
                        code += u" " + std::u16string(line);
                }
                // a damaged code is left out, and told
                if (DamagedText(code)) {
                    code.clear();
                    ++m_unread;
                }
                m_job->SetMeasuredPointCode(code.c_str());
            }
        }
    }

    IDRJob* m_job;
    TSokkiaRows m_rows;
    std::deque<std::u16string> m_ahead; // lines looked at ahead, not yet read
    std::u16string m_line;              // the line NextLine handed out from them
    NumberUnitSettings m_units;
    std::u16string m_previous;
    HRESULT m_result = S_OK;
    int64_t m_unread = 0;
    // the numbers of the lines being read: a damaged one (a letter, a NUL) is left without a value
    mutable TRowNumbers m_numbers;
};

} // namespace

HRESULT ReadStationBlockJob(IDRJob* job, int32_t, uint32_t, IStream* stream, int64_t* unreadRows)
{
    TBlockReader reader(job);
    const HRESULT hr = reader.Run(stream);
    if (unreadRows)
        *unreadRows = reader.Unread();
    return hr;
}
