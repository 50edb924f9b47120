#pragma once
// The long-lived objects of the program: settings stores and skin images, the render outputs and
// their scene, the texture cache, the shape instances, the Info settings and the display state.
// They live for the whole run; the start sequence fills them and the shut-down releases their
// platform resources, so static destruction only frees memory.
// Threads: the UI thread changes them only while the analysis worker is parked.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/dib/YDibDC.h"
#include "foundation/profile/YProfile.h"
#include "panels/PanelGlobals.h"
#include "panels/PanelSkin.h"
#include "panels/PlayerSettings.h"
#include "platform/dib/Geometry.h"
#include "visual/SceneComposer.h"
#include "visual/d3d/TextureCache.h"
#include "visual/d3d/YDXDevice.h"
#include "visual/d3d/YDXEnum.h"
#include "visual/d3d/YDXFont.h"
#include "visual/sequencer/PresetSequencer.h"

extern std::string g_rootDir;  // program folder + "/Veltrane"
extern std::string g_datDir;   // g_rootDir + "/dat"

extern YProfile g_configIni;
extern YDXEnum g_renderDevice;
extern YDXDevice g_renderOutputs[2];
extern vtn::visual::SceneState g_scene;
extern TextureCache g_textureCache;
extern vtn::visual::CSceneComposer* g_compositor;
extern std::unique_ptr<YDXFont> g_overlayFont;

// The shape instances [kind][output][instance] the preset sequencer binds.
extern ShapeInstanceTable g_shapeTable;

// Info settings of config.ini.
extern int g_windowX;
extern int g_windowY;

// Display state.
extern int g_adapterCount;
extern float g_textureWidth[2];
extern float g_textureHeight[2];
extern uint64_t g_totalVideoMemory;
extern uint64_t g_freeVideoMemory;
extern uint64_t g_videoMemoryNeed;
extern vtn::gfx::Format g_renderTargetFormat;

extern int g_appStarted;
extern int g_voiceStarted;
extern std::unique_ptr<YDibDC> g_captureImage;
