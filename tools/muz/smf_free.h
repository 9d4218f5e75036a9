// libsmf frees a song event by event, each taken out of its track's array
// by a search from the front: quadratic in the events of a track (ten
// seconds for a 1 MB file). Detached from their track first, the events go
// one by one in linear time.
#pragma once

#include <smf.h>

namespace muz {

inline void FreeSmf(smf_t* smf) {
    if (smf == nullptr) return;
    for (int tn = 1; tn <= smf->number_of_tracks; ++tn) {
        smf_track_t* track = smf_get_track_by_number(smf, tn);
        if (track == nullptr || track->events_array == nullptr) continue;
        GPtrArray* events = track->events_array;
        for (guint i = 0; i < events->len; ++i) {
            smf_event_t* e = static_cast<smf_event_t*>(g_ptr_array_index(events, i));
            e->track = nullptr;
            smf_event_delete(e);
        }
        g_ptr_array_set_size(events, 0);
        track->number_of_events = 0;
    }
    smf_delete(smf);
}

}  // namespace muz
