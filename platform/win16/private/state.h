// The stand-in's state: one per process, as Windows keeps one per system.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/win16/backend.h"

namespace win16::internal {

struct ClassEntry {
    WNDCLASS wc;
    std::string name;
};

struct WindowEntry {
    WindowInfo info;
    WNDPROC proc = nullptr;
    bool enabled = true;
    bool is_dialog = false;
    bool is_control = false;
    bool native = false;  // a window of another program
    NativeWindow native_id = 0;
};

struct HookEntry {
    int id = 0;
    FARPROC proc = nullptr;
};

struct State {
    const Backend* backend = nullptr;
    Module module;
    HANDLE next_handle = 0x100;
    std::vector<ClassEntry> classes;
    std::map<HWND, WindowEntry> windows;
    std::map<NativeWindow, HWND> native_handles;
    std::map<HMENU, HWND> menus;
    std::map<HWND, std::vector<MenuItem>> menu_items;
    std::map<std::pair<HINSTANCE, WORD>, const DialogTemplate*> dialog_resources;
    std::vector<Dialog*> dialogs;  // open ones, innermost last
    std::deque<MSG> queue;
    std::vector<HookEntry> hooks;  // the chain, first called first
    std::vector<FARPROC> instances;
    int instance_room = 256;
    int show_count = 0;
    HCURSOR cursor = 0;
    bool desktop_gone = false;
};

State& S();
HANDLE NewHandle();
WindowEntry* Window(HWND hwnd);
const Backend& B();

}  // namespace win16::internal
