/*
 * Works out the facts of a tune and writes them as the text of the info report. InfoText calls
 * DescribeTune, which sorts the entries by kind, finds the pitch range, takes the GCD figures from
 * ExamineTune and compares the header with the entries. It fills one TuneFacts, and MergeProblems
 * comes last because it reads the counts and the GCD stored there. Findings go into two lists:
 * notices about the header and long entries, and problems that concern the merges.
 */
#include "tools/muz/tune_info.h"

#include <cstdio>

#include "tools/muz/timeline.h"

namespace muz {

namespace {

// Euclid's method: 300 and 200 leave 100, then 200 and 100 leave 0, so the result is 100. With b =
// 0 it returns a unchanged.
uint16_t Gcd16(uint16_t a, uint16_t b) {
    while (b != 0) {
        const uint16_t r = static_cast<uint16_t>(a % b);
        a = b;
        b = r;
    }
    return a;
}

// Gives the plain figure and then minutes, seconds and milliseconds: 59999 becomes "59999 ms
// (0:59.999)". Minutes are not split into hours, so they may pass 59.
std::string Ms(uint64_t ms) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%llu ms (%llu:%02llu.%03llu)",
                  static_cast<unsigned long long>(ms), static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60),
                  static_cast<unsigned long long>(ms % 1000));
    return buf;
}

// The problems a merge meets, in the order the merges test them.
void MergeProblems(const Tune& t, TuneFacts& f) {
    // This return also protects the search below: with at least one note or rest counted, it stops
    // at an entry that is not a marker, so reading t.entries[first] stays in range.
    if (f.notes + f.rests == 0) {
        f.problems.push_back("no notes or rests: a merge has nothing to take from this tune");
        return;
    }
    // Fugue: every note and rest as long as the first.
    uint32_t first = 0;
    for (; first < t.entries.size() && tune::IsMarkerEntry(t.entries[first]); ++first) {
    }
    const uint16_t reference = t.entries[first].duration;
    // Entries are compared with the first one only, which is enough to tell whether they are all
    // alike. For 300, marker, 150, 300 it names entry 2 against entry 0.
    for (uint32_t i = first + 1; i < t.entries.size(); ++i) {
        const tune::MuzNote& e = t.entries[i];
        if (tune::IsMarkerEntry(e) || e.duration == reference) continue;
        f.problems.push_back("notes of different lengths: entry " + std::to_string(i) + " is " +
                             std::to_string(e.duration) + " ms, entry " + std::to_string(first) +
                             " is " + std::to_string(reference) +
                             " ms; the Fugue merge (F5) needs every note and rest the same "
                             "length");
        // One example is enough; a mixed tune would otherwise fill the report with lines.
        break;
    }
    // Harmony: slices of the GCD, at least 10 ms per voice.
    for (uint32_t i = 0; i < t.entries.size(); ++i) {
        const tune::MuzNote& e = t.entries[i];
        // ExamineTune leaves zero lengths out, so the GCD cannot reveal them. They have to be
        // looked for here.
        if (!tune::IsMarkerEntry(e) && e.duration == 0) {
            f.problems.push_back("entry " + std::to_string(i) +
                                 " lasts 0 ms; the Harmony merge (F6) cannot slice it");
            // The GCD advice is of no use while an entry cannot be sliced at all, so the check
            // ends here.
            return;
        }
    }
    const uint16_t gcd = f.examine.gcd;
    // The GCD is not 0 at this point, as there is an entry other than a marker and none of those
    // lasts 0 ms. 15 is too short for two voices, 30 allows 30 / 10 = 3, and from 40 up nothing is
    // said.
    if (gcd < 20) {
        f.problems.push_back("the lengths have a GCD of " + std::to_string(gcd) +
                             " ms; the Harmony merge (F6) needs at least 10 ms per voice, "
                             "20 ms for two voices");
    } else if (gcd < 40) {
        f.problems.push_back("the lengths have a GCD of " + std::to_string(gcd) +
                             " ms; the Harmony merge (F6) takes at most " +
                             std::to_string(gcd / 10) + " voices of it (10 ms per voice)");
    }
}

}  // namespace

// One pass keeps length * gcd equal to the sum of the durations so far. For 360 and 240: the first
// gives GCD 360 and length 1; the second lowers the GCD to 120, so the length becomes 1 * 3 and
// then 3 + 2 = 5, in all 600 ms.
ExamineFigures ExamineTune(const std::vector<tune::MuzNote>& entries) {
    ExamineFigures x;
    bool have = false;
    for (const tune::MuzNote& e : entries) {
        if (tune::IsMarkerEntry(e) || e.duration == 0) continue;
        const uint16_t d = e.duration;
        if (!have) {
            x.gcd = d;
            have = true;
        } else {
            const uint16_t g = Gcd16(x.gcd, d);
            if (g != x.gcd) {
                // The steps counted so far must be converted before the GCD changes. The division
                // is exact because g divides the old GCD.
                x.length *= x.gcd / g;
                x.gcd = g;
            }
        }
        x.length += d / x.gcd;
    }
    x.total_ms = x.length * x.gcd;
    return x;
}

std::string NoteName(int pitch, int octave) {
    return std::string(PitchName(pitch)) + std::to_string(octave);
}

TuneFacts DescribeTune(const Tune& t) {
    TuneFacts f;
    f.entries = static_cast<uint32_t>(t.entries.size());
    bool any_note = false;
    for (uint32_t i = 0; i < t.entries.size(); ++i) {
        const tune::MuzNote& e = t.entries[i];
        const int pitch = tune::Pitch(e);
        // The marker test comes first because a marker entry uses the same fields for something
        // else: its octave holds the digit as a character.
        if (tune::IsMarkerEntry(e)) {
            ++f.markers;
            f.marker_entries.emplace_back(static_cast<char>(e.octave), i);
        } else if (tune::IsRest(e)) {
            ++f.rests;
        } else if (pitch >= 1 && pitch <= 12) {
            ++f.notes;
            if (e.octave < 1 || e.octave > 8) ++f.outside_octaves;
            // Puts notes in order of pitch across octaves: B8 is 8 * 12 + 12 = 108 and C9 is 109.
            // The stored octave is used even outside 1 to 8, so the range can name a C0.
            const int key = e.octave * 12 + pitch;
            // The first note sets both ends, whatever values the fields start with.
            if (!any_note || key < f.low_octave * 12 + f.low_pitch) {
                f.low_octave = e.octave;
                f.low_pitch = pitch;
            }
            if (!any_note || key > f.high_octave * 12 + f.high_pitch) {
                f.high_octave = e.octave;
                f.high_pitch = pitch;
            }
            any_note = true;
        } else {
            ++f.other;
        }
    }
    f.examine = ExamineTune(t.entries);
    for (int m = 0; m < 10; ++m) {
        const uint16_t pos = t.markers.pos[m];
        // An unset marker is normal and passes silently. Only a position that is set but does not
        // lead to its own marker entry is worth a notice.
        if (pos != tune::kMarkerUnset && !MarkerValid(t, m))
            f.notices.push_back("marker " + std::to_string(m) + " of the header names entry " +
                                std::to_string(pos) +
                                ", which is not its marker entry; MELODECK takes it as not set");
    }
    if (t.info.count != t.entries.size()) {
        f.notices.push_back("the header counts " + std::to_string(t.info.count) +
                            " entries but the file holds " + std::to_string(t.entries.size()) +
                            " (entries were added to it); MELODECK and both merges go by the "
                            "entries");
    }
    // The note routine takes a length as a signed 16-bit number.
    uint32_t timeless = 0;
    // From 0x8000 up the signed value is negative: 40000 reads as -25536.
    for (const tune::MuzNote& e : t.entries)
        if (!tune::IsMarkerEntry(e) && e.duration >= 0x8000) ++timeless;
    if (timeless) {
        f.notices.push_back(std::to_string(timeless) + (timeless == 1 ? " entry" : " entries") +
                            " of 32,768 ms or more: MELODECK plays each as no time, and so do "
                            "muz play, wav and midi; the figures above count them at the "
                            "length stored, as Examine does");
    }
    MergeProblems(t, f);
    return f;
}

std::string InfoText(const std::string& name, const Tune& t) {
    const TuneFacts f = DescribeTune(t);
    std::string s;
    s += "tune: " + name + "\n";
    s += "entries: " + std::to_string(f.entries) + " (" + std::to_string(f.notes) + " notes, " +
         std::to_string(f.rests) + " rests, " + std::to_string(f.markers) + " markers";
    if (f.other) s += ", " + std::to_string(f.other) + " silent entries of no kind";
    s += ")\n";
    s += "markers:";
    if (f.marker_entries.empty()) s += " none";
    for (const auto& [digit, index] : f.marker_entries) {
        s += " ";
        s += digit;
        s += " at entry " + std::to_string(index) + ",";
    }
    // Each marker adds a comma after itself, so the last one is taken off. After "none" there is
    // no comma and nothing is removed.
    if (s.back() == ',') s.pop_back();
    s += "\n";
    // Without a note the low and high fields were not filled in, so they must not be printed.
    if (f.notes == 0) {
        s += "pitch range: no notes\n";
    } else {
        s += "pitch range: " + NoteName(f.low_pitch, f.low_octave) + " to " +
             NoteName(f.high_pitch, f.high_octave) +
             " (octaves as MELODECK counts them, A3 = 440 Hz)";
        if (f.outside_octaves)
            s += "; " + std::to_string(f.outside_octaves) +
                 " notes lie outside octaves 1 to 8 and sound at the nearest";
        s += "\n";
    }
    s += "GCD=" + std::to_string(f.examine.gcd) + "  length=" + std::to_string(f.examine.length) +
         "  total length=" + Ms(f.examine.total_ms) + "\n";
    for (const std::string& n : f.notices) s += "note: " + n + "\n";
    if (f.problems.empty()) {
        s += "merge: no problems found\n";
    } else {
        for (const std::string& p : f.problems) s += "merge: " + p + "\n";
    }
    return s;
}

}  // namespace muz
