// One connection for each read: the capture is rare, and a connection costs
// about a millisecond.
#include "platform/backends/wayland/screen_copy.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace wayland {

namespace {

// x and y stay 0 until the geometry event comes in Connect's second round trip. They can be
// negative, for an output left of the origin.
struct Output {
    wl_output* output = nullptr;
    int x = 0;
    int y = 0;
};

// Connect can fail with only some of these set, so the destructor checks each pointer. It
// disconnects last, because the other proxies belong to the display and must be destroyed while it
// exists.
struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    zwlr_screencopy_manager_v1* manager = nullptr;
    std::vector<Output> outputs;

    ~Connection() {
        for (Output& o : outputs) wl_output_destroy(o.output);
        if (manager) zwlr_screencopy_manager_v1_destroy(manager);
        if (shm) wl_shm_destroy(shm);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }
};

// Finds the entry by its proxy, since the listener's data is the Connection and not the Output: a
// pointer into the vector would dangle once push_back moved the elements for another monitor.
void OutputGeometry(void* data, wl_output* output, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t) {
    auto* c = static_cast<Connection*>(data);
    for (Output& o : c->outputs) {
        if (o.output == output) o.x = x, o.y = y;
    }
}
// These do nothing, but libwayland aborts on an event whose listener slot is null. The picture's
// size is taken from the screencopy buffer event, not from the mode.
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void*, wl_output*) {}
void OutputScale(void*, wl_output*, int32_t) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone, OutputScale};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
    auto* c = static_cast<Connection*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
        c->manager = static_cast<zwlr_screencopy_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        // Version 2 is the highest whose events kOutputListener covers. A compositor that offers 4
        // is bound at min(4, 2) = 2; one that offers 1 is bound at 1, since asking for more than
        // is offered is a protocol error.
        auto* output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        c->outputs.push_back({output});
        wl_output_add_listener(output, &kOutputListener, c);
    }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

bool Connect(Connection& c, std::string& error) {
    c.display = wl_display_connect(nullptr);
    if (!c.display) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        error = std::string("cannot connect to the Wayland display ") + (name ? name : "wayland-0");
        return false;
    }
    c.registry = wl_display_get_registry(c.display);
    // The listener goes on before the first round trip, which delivers the globals; the binds
    // Global makes then are answered only in the second.
    wl_registry_add_listener(c.registry, &kRegistryListener, &c);
    // The globals, then each output's geometry.
    if (wl_display_roundtrip(c.display) < 0 || wl_display_roundtrip(c.display) < 0) {
        error = "the Wayland compositor closed the connection";
        return false;
    }
    if (!c.manager) {
        error = "the Wayland compositor offers no screen copies (wlr screencopy)";
        return false;
    }
    if (!c.shm || c.outputs.empty()) {
        error = "the Wayland compositor has no output to copy";
        return false;
    }
    return true;
}

// One output's copy, in a shared-memory buffer of the size the compositor asks.
struct Copy {
    Connection* c = nullptr;
    Frame frame;
    // mmap reports failure as MAP_FAILED, not null, so that value also stands for not mapped yet
    // and the destructor can test for it alone.
    void* memory = MAP_FAILED;
    std::size_t size = 0;
    wl_buffer* buffer = nullptr;
    bool done = false;
    bool failed = false;
    std::string error;

    ~Copy() {
        if (buffer) wl_buffer_destroy(buffer);
        if (memory != MAP_FAILED) munmap(memory, size);
    }
};

// Allocates shared memory as the compositor asks, then requests the copy itself. The size is
// multiplied as size_t: 7680 bytes a row and 1080 rows make 8294400 bytes. A failure sends no copy
// request, so no ready event would follow; the failed flag is what ends ReadDesktop's loop.
void FrameBuffer(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t width,
                 uint32_t height, uint32_t stride) {
    auto* copy = static_cast<Copy*>(data);
    copy->frame.format = format;
    copy->frame.width = static_cast<int>(width);
    copy->frame.height = static_cast<int>(height);
    copy->frame.stride = static_cast<int>(stride);
    copy->size = static_cast<std::size_t>(stride) * height;
    const int fd = memfd_create("screen-copy", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(copy->size)) != 0) {
        // errno is read before close, which could change it.
        copy->error = std::string("no shared memory for the screen: ") + std::strerror(errno);
        copy->failed = true;
        if (fd >= 0) close(fd);
        return;
    }
    copy->memory = mmap(nullptr, copy->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (copy->memory == MAP_FAILED) {
        copy->error = std::string("no shared memory for the screen: ") + std::strerror(errno);
        copy->failed = true;
        close(fd);
        return;
    }
    wl_shm_pool* pool = wl_shm_create_pool(copy->c->shm, fd, static_cast<int32_t>(copy->size));
    copy->buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width),
                                             static_cast<int32_t>(height),
                                             static_cast<int32_t>(stride), format);
    // The pool and the descriptor can go at once: the buffer keeps the pool's memory alive at the
    // compositor, and the local mapping does not need the descriptor.
    wl_shm_pool_destroy(pool);
    close(fd);
    zwlr_screencopy_frame_v1_copy(frame, copy->buffer);
}
void FrameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    static_cast<Copy*>(data)->frame.y_invert =
        (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void FrameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    static_cast<Copy*>(data)->done = true;
}
void FrameFailed(void* data, zwlr_screencopy_frame_v1*) {
    auto* copy = static_cast<Copy*>(data);
    copy->error = "the Wayland compositor could not copy the screen";
    copy->failed = true;
}
const zwlr_screencopy_frame_v1_listener kFrameListener = {FrameBuffer, FrameFlags, FrameReady,
                                                          FrameFailed};

}  // namespace

bool OffersScreencopy(std::string& error) {
    if (!std::getenv("WAYLAND_DISPLAY")) {
        error = "WAYLAND_DISPLAY is not set";
        return false;
    }
    Connection c;
    return Connect(c, error);
}

// Copies the outputs one after another, then turns each into RGB and joins them. image is assigned
// only at the end, so a failure leaves the caller's as it was.
bool ReadDesktop(bool with_cursor, Image& image, std::string& error) {
    Connection c;
    if (!Connect(c, error)) return false;
    // Declared after c, so it is destroyed first: the buffers must go while the connection is
    // open.
    std::vector<std::unique_ptr<Copy>> copies;
    for (const Output& o : c.outputs) {
        auto copy = std::make_unique<Copy>();
        copy->c = &c;
        copy->frame.x = o.x;
        copy->frame.y = o.y;
        zwlr_screencopy_frame_v1* frame =
            zwlr_screencopy_manager_v1_capture_output(c.manager, with_cursor ? 1 : 0, o.output);
        zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, copy.get());
        // wl_display_dispatch sends the queued request, waits for events and runs the handlers
        // above, which set done or failed. A lost connection must set failed too, or the loop
        // would never end.
        while (!copy->done && !copy->failed) {
            if (wl_display_dispatch(c.display) < 0) {
                copy->error = "the Wayland compositor closed the connection during the copy";
                copy->failed = true;
            }
        }
        zwlr_screencopy_frame_v1_destroy(frame);
        if (copy->failed) {
            error = copy->error;
            return false;
        }
        // Points into the mapping that copy owns, so copies must live until FrameToRgb has read
        // the pixels.
        copy->frame.data = static_cast<const uint8_t*>(copy->memory);
        copies.push_back(std::move(copy));
    }
    std::vector<Frame> frames;
    std::vector<Image> images(copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        frames.push_back(copies[i]->frame);
        if (!FrameToRgb(copies[i]->frame, images[i], error)) return false;
    }
    image = Compose(frames, images);
    return true;
}

}  // namespace wayland
