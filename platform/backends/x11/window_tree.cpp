// Other programs' windows for EnumWindows and EnumChildWindows. Asking the
// server window by window costs a round trip each (a desktop has thousands
// of windows); here one walk asks a whole level of the tree at once on an
// XCB connection of its own, so it takes as many round trips as the tree is
// deep. The walk starts when the top level is asked for and serves the
// children and visibility asked for after it.
#include <xcb/xcb.h>

#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "private/desktop.h"

namespace x11::internal {

namespace {

struct WindowTree {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::unordered_map<xcb_window_t, std::vector<win16::NativeWindow>> children;
    std::unordered_map<xcb_window_t, bool> viewable;
};
WindowTree g_tree;

void Walk() {
    WindowTree& t = g_tree;
    t.children.clear();
    t.viewable.clear();
    if (!t.connection) return;
    std::vector<xcb_window_t> level = {t.root};
    while (!level.empty()) {
        // Every request of the level goes out before the first reply is read.
        std::vector<xcb_query_tree_cookie_t> trees;
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        trees.reserve(level.size());
        attributes.reserve(level.size());
        for (xcb_window_t w : level) {
            trees.push_back(xcb_query_tree(t.connection, w));
            attributes.push_back(xcb_get_window_attributes(t.connection, w));
        }
        std::vector<xcb_window_t> next;
        for (std::size_t i = 0; i < level.size(); ++i) {
            // A window gone meanwhile answers with an error: it has no children.
            xcb_generic_error_t* error = nullptr;
            if (xcb_get_window_attributes_reply_t* a =
                    xcb_get_window_attributes_reply(t.connection, attributes[i], &error)) {
                t.viewable[level[i]] = a->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(a);
            }
            std::free(error);
            error = nullptr;
            xcb_query_tree_reply_t* r = xcb_query_tree_reply(t.connection, trees[i], &error);
            std::free(error);
            if (!r) continue;
            const xcb_window_t* kids = xcb_query_tree_children(r);
            const int n = xcb_query_tree_children_length(r);
            auto& list = t.children[level[i]];
            list.assign(kids, kids + n);
            next.insert(next.end(), kids, kids + n);
            std::free(r);
        }
        level.swap(next);
    }
}

}  // namespace

void OpenWindowTree() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;  // then the desktop shows no other windows
    }
    g_tree.connection = c;
    g_tree.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

void CloseWindowTree() {
    if (g_tree.connection) xcb_disconnect(g_tree.connection);
    g_tree = WindowTree{};
}

std::vector<win16::NativeWindow> NativeChildren(win16::NativeWindow parent) {
    if (parent == 0) Walk();
    auto it = g_tree.children.find(parent ? static_cast<xcb_window_t>(parent) : g_tree.root);
    return it == g_tree.children.end() ? std::vector<win16::NativeWindow>{} : it->second;
}

bool NativeVisible(win16::NativeWindow window) {
    auto it = g_tree.viewable.find(static_cast<xcb_window_t>(window));
    return it != g_tree.viewable.end() && it->second;
}

}  // namespace x11::internal
