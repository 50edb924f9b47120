#pragma once
// What the panels need of the main window. The main window owns every panel and implements this
// interface; panels never include the shell, they reach it (and each other) through here.
// Threads: the user-interface thread only.
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

class nPackFile;
class PresetFile;
class TextureCache;
class YDXEnum;
namespace vtn::visual {
struct SceneState;
}
class YDibDC;
class UIControlFrame;
class UIPreferFrame;
class UISetFrame;
class UIPlayerFrame;
class UIAddonFrame;
class UILibraryFrame;

class PanelHost {
public:
    virtual ~PanelHost() = default;

    // The main window, parent of the panels.
    virtual vtn::ui::WindowHandle MainWindowHandle() = 0;
    // The open reader of image.dat.
    virtual nPackFile& SkinPack() = 0;
    // One of the 41 shared slider and drop-down images.
    virtual const YDibDC& SkinItem(int index) = 0;
    // The frame image drawn behind each list thumbnail.
    virtual const YDibDC& ThumbFrame() = 0;
    // Selects the on-screen status text and starts the timer that clears it after a second.
    virtual void SetStatusCode(int code) = 0;
    // The same with the text kept for `ms` milliseconds.
    virtual void SetStatusCodeFor(int code, unsigned /*ms*/) { SetStatusCode(code); }
    // The main window's shortcut keys; 0 when the key was consumed.
    virtual vtn::ui::LResult HandleShortcutKeys(uint32_t message, vtn::ui::WParam w,
                                                vtn::ui::LParam l) = 0;

    // Start options and folders kept between runs.
    virtual std::map<std::string, std::string>& Options() = 0;
    virtual std::list<std::string>& MusicFolders() = 0;
    // Folders the file dialogs last used (lines of directory.dat).
    virtual std::string& PresetFolder() = 0;
    virtual std::string& ShapeFolder() = 0;
    virtual std::string& BackgroundFolder() = 0;
    virtual std::string& PlayListFolder() = 0;

    // Display modes (1 success, 0 failure).
    virtual int EnterFullScreen(int hideCursor, int checkMemory) = 0;
    virtual int LeaveFullScreen(int showCursor) = 0;
    virtual int EnterVideoOutMode(int interactive) = 0;
    virtual int LeaveVideoOutMode() = 0;
    virtual int EnterBothMode(int interactive) = 0;
    virtual int LeaveBothMode() = 0;

    // Clears every live view to opaque black and shows it.
    virtual void BlankRenderOutputs() {}
    // Ends the crossfade of every view's previous and current shape.
    virtual void EndShapeTransitions() {}
    // The Environment dialog ("Environment Setting" of the panels' context menus).
    virtual void OpenEnvironmentDialog() {}

    // The panels; null until their windows exist.
    virtual UIControlFrame* ControlFrame() = 0;
    virtual UIPreferFrame* PreferFrame() = 0;
    virtual UISetFrame* SetFrame() = 0;
    virtual UIPlayerFrame* PlayerFrame() = 0;
    virtual UIAddonFrame* AddonFrame() = 0;
    virtual UILibraryFrame* LibraryFrame() = 0;

    // Preset lists and their pictures; the defaults serve a program without them (tests).
    // The store of every shape and background picture; null before graphics start-up.
    virtual TextureCache* Textures() { return nullptr; }
    // The preset file object that imports and saves preset files.
    virtual PresetFile* PresetFiles() { return nullptr; }
    // Opens paths by their type (preset files go to the preset list); 0 when one was refused.
    virtual int OpenFileByType(const std::vector<std::string>& /*paths*/, int /*replace*/) {
        return 0;
    }
    // The program's own command line opened as at start; *namedPreset tells whether it named a
    // preset file. 0 for an empty line or a refused preset file.
    virtual int OpenStartCommandLine(bool* /*namedPreset*/) { return 0; }
    // Folders of the data and of the program's "Veltrane" root.
    virtual std::string DataFolder() { return {}; }
    virtual std::string RootFolder() { return {}; }
    // After a list changed the live preset (worker parked by the caller): rebuilds its textures
    // and shapes and starts a crossfade when asked; false (and the display recovered) on failure.
    virtual bool RebindLiveScene(bool /*crossfade*/) { return true; }

    // What the display control panels need besides; the defaults serve a program without a
    // picture (tests).
    // The composer's shared state: status code and values, help mode, open panels.
    virtual vtn::visual::SceneState* Scene() { return nullptr; }
    // Display adapters found at graphics start-up, and their mode enumeration.
    virtual int AdapterCount() { return 1; }
    virtual YDXEnum* DisplayEnum() { return nullptr; }
    // config.ini says this is the first start.
    virtual bool FirstStart() { return false; }
    virtual int EnterPreviewMode() { return 1; }
    // Width of the voice-mode main frame's background, which the display control panel
    // slides out from.
    virtual int MainFrameWidth() { return 0; }
    // Frequencies of the preview's response range handles.
    virtual float MinHandleFrequency() { return 40.0f; }
    virtual float MaxHandleFrequency() { return 22050.0f; }
    // The main window's region becomes the union of its children's regions.
    virtual void RebuildMainRegion() {}
    // The first output can render into A8R8G8B8 targets.
    virtual bool CanRenderAlphaTargets() { return true; }
    // The set panel's shape list, which the add-on panel's wave modes save and restore.
    virtual std::set<int> ShapeListSelection() { return {}; }
    virtual void ClearShapeListSelection() {}
    virtual void SelectShapeListItem(int /*index*/) {}
    // A settings file of the data folder read after the start could not be read: the user is
    // told which, why and what the close does with it (`said`).
    virtual void ReportUnreadFile(const std::string& /*name*/, const std::string& /*said*/) {}
};

// Installs the main window (null while there is none); the caller keeps it alive.
void SetPanelHost(PanelHost* host);
// The installed host; null before the main window exists.
PanelHost* GetPanelHost();
