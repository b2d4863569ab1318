/* The chart library: slides of charts read from chart data files and command lines,
 * drawn step by step into screen, buffer and file drawers, with point selection and a
 * callback for chart events. All functions use the C calling convention and 32-bit
 * integers; strings are UTF-8. */
#ifndef QUENBY_H
#define QUENBY_H

#include <stdint.h>

#if defined(QUENBY_BUILD)
#define QB_API __attribute__((visibility("default")))
#else
#define QB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results: 0 or above is success; these are the failures. */
enum {
    QB_OK = 0,
    QB_E_COMMAND = -1,   /* unknown or malformed command line, or a bad data row */
    QB_E_SLIDE = -2,     /* no such slide */
    QB_E_ARGUMENT = -3,  /* null pointer or value out of range */
    QB_E_FILE = -4,      /* a file could not be opened, read or written */
    QB_E_TOO_BIG = -5,   /* a file or an image over the library's limits */
    QB_E_DEPTH = -6,     /* includes nested too deeply */
    QB_E_DRAWER = -7     /* no such drawer, or not a file drawer */
};

/* Event codes carried by TChartBackInfo.code. */
enum {
    QB_EV_DATA_CHANGED = 1,
    QB_EV_ZOOM = 2,
    QB_EV_POINT_ACTIVATED = 3,
    QB_EV_POINT_SELECTED = 4,
    QB_EV_POINT_HIGHLIGHTED = 5,
    QB_EV_SCENE_CHANGED = 6,
    QB_EV_STATUS = 7,
    QB_EV_SLIDE_CHANGED = 8,
    QB_EV_POINT_ACTIVATED_BY_KEY = 9,
    QB_EV_POINT_COMMAND = 10,
    QB_EV_REDRAW = 11
};

/* Drawer kinds (TChartDrawerInfo.kind). */
enum {
    QB_DRAWER_GIF = 3,
    QB_DRAWER_DEVICE = 4, /* dc is a QPaintDevice* the library paints on */
    QB_DRAWER_EMF = 6,
    QB_DRAWER_PNG = 7,
    QB_DRAWER_JPEG = 8,
    QB_DRAWER_BMP = 9
};

/* QB_SlideBeginDraw modes. */
enum { QB_BEGIN_FULL = 0, QB_BEGIN_OVERLAY = 8 };
/* QB_SlideContinueDraw modes: one step of the whole slide, of the buffer, of the screen. */
enum { QB_STEP_ALL = 1, QB_STEP_BUFFER = 7, QB_STEP_SCREEN = 12 };

/* QB_ChartDrawPoint parts: marker, selection mark, active mark, label. */
enum { QB_PART_MARKER = 3, QB_PART_SELECTION = 4, QB_PART_ACTIVE = 5, QB_PART_LABEL = 7 };

/* QB_ChartSetActivePoint directions. */
enum { QB_DIR_KEYS = 0, QB_DIR_NEXT = 1, QB_DIR_PREVIOUS = -1, QB_DIR_UP = 2, QB_DIR_DOWN = -2 };

/* QB_ChartGetPointInfo: what to fill. */
enum { QB_INFO_COMMAND = 9 };

/* Shift mask of mouse and key input. */
enum {
    QB_SHIFT = 1, QB_ALT = 2, QB_CTRL = 4,
    QB_LEFT = 8, QB_RIGHT = 16, QB_MIDDLE = 32, QB_DOUBLE = 64
};

/* Key codes of QB_OnKeyPress. */
enum {
    QB_KEY_NONE = 0, QB_KEY_LEFT = 1, QB_KEY_RIGHT = 2, QB_KEY_UP = 3, QB_KEY_DOWN = 4,
    QB_KEY_PAGEUP = 5, QB_KEY_PAGEDOWN = 6, QB_KEY_HOME = 7, QB_KEY_END = 8, QB_KEY_TAB = 9,
    QB_KEY_RETURN = 10, QB_KEY_INSERT = 11, QB_KEY_DELETE = 12, QB_KEY_BACKSPACE = 13,
    QB_KEY_SPACE = 14, QB_KEY_ESCAPE = 15
};

/* What the callback and every chart event carry. text is owned by the library and valid
 * during the callback only. */
typedef struct TChartBackInfo {
    void* user;
    int32_t code;
    const char* text;
    int32_t reserved;
    int32_t key1;
    int32_t key2;
    double value;
} TChartBackInfo;

/* A point by its two keys (series number, point number within the series). text is owned
 * by the library and valid until the next call on the same slide. */
typedef struct TChartPointInfo {
    int32_t reserved[2];
    int32_t key1;
    int32_t key2;
    const char* text;
    double value;
} TChartPointInfo;

typedef struct TChartDrawerInfo {
    int32_t kind;
    const char* fileName;
    int32_t zero1;
    int32_t zero2;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    void* dc;
    int32_t quality;
} TChartDrawerInfo;

/* Returns 1 when the receiver handles the code. */
typedef int32_t (*TChartCallBack)(TChartBackInfo* info);

QB_API int32_t QB_WorkStart(void);
QB_API int32_t QB_WorkFinish(void);
QB_API int32_t QB_WorkDebug(const char* logName, int32_t flags);

/* Both may change *slide (a new slide, a move in the film). Below 0: error. */
QB_API int32_t QB_DataLine(int32_t* slide, const char* line);
QB_API int32_t QB_DataFile(int32_t* slide, const char* fileName);

/* Returns the drawer id (below 0 on failure); the new drawer becomes current. */
QB_API int32_t QB_DrawerCreate(TChartDrawerInfo* info);
QB_API int32_t QB_DrawerUse(int32_t id);
QB_API int32_t QB_DrawerUpdate(TChartDrawerInfo* info);
QB_API int32_t QB_DrawerSave(void);
QB_API int32_t QB_DrawerDelete(int32_t id);

QB_API int32_t QB_SlideCallBack(int32_t slide, TChartCallBack callback, void* user);
QB_API int32_t QB_SlideSetRect(int32_t slide, int32_t left, int32_t top, int32_t right, int32_t bottom);
QB_API int32_t QB_SlideMaxZoom(int32_t slide);
QB_API int32_t QB_SlideRefresh(int32_t slide);
QB_API int32_t QB_SlideDraw(int32_t slide);
/* Above 0 when a file of the slide changed on disk and was read again. */
QB_API int32_t QB_SlideReload(int32_t slide);
QB_API int32_t QB_SlideBeginDraw(int32_t slide, int32_t mode);
/* 1 while more remains to draw. */
QB_API int32_t QB_SlideContinueDraw(int32_t slide, int32_t mode);

QB_API int32_t QB_ChartDrawPoint(int32_t slide, TChartPointInfo* point, int32_t part);
QB_API int32_t QB_ChartSelectAll(int32_t slide, int32_t selectMode);
/* 0 when a point is active; its keys are filled. */
QB_API int32_t QB_ChartGetActivePoint(int32_t slide, TChartPointInfo* point);
/* 0 when done; the keys of the new active point are filled. */
QB_API int32_t QB_ChartSetActivePoint(int32_t slide, TChartPointInfo* point, int32_t direction);
QB_API int32_t QB_ChartGetPointInfo(int32_t slide, TChartPointInfo* point, int32_t what);
/* Iterates the selected-points table: start with key1 0 and key2 -2; 1 while a line is
 * delivered (text and keys filled). */
QB_API int32_t QB_ChartGetTableLine(int32_t slide, TChartPointInfo* point);

QB_API int32_t QB_OnMouseDown(int32_t slide, int32_t x, int32_t y, int32_t shift);
QB_API int32_t QB_OnMouseMove(int32_t slide, int32_t x, int32_t y, int32_t shift);
/* 1: the caller shows its popup menu. */
QB_API int32_t QB_OnMouseUp(int32_t slide, int32_t x, int32_t y, int32_t shift);
/* 1: handled. */
QB_API int32_t QB_OnKeyPress(int32_t slide, int32_t key, int32_t shift);

#ifdef __cplusplus
}
#endif

#endif
