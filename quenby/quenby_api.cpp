#include "quenby.h"

extern "C" {

int32_t QB_WorkStart(void) { return 0; }
int32_t QB_WorkFinish(void) { return 0; }
int32_t QB_WorkDebug(const char*, int32_t) { return 0; }
int32_t QB_DataLine(int32_t*, const char*) { return -1; }
int32_t QB_DataFile(int32_t*, const char*) { return -1; }
int32_t QB_DrawerCreate(TChartDrawerInfo*) { return -1; }
int32_t QB_DrawerUse(int32_t) { return -1; }
int32_t QB_DrawerUpdate(TChartDrawerInfo*) { return -1; }
int32_t QB_DrawerSave(void) { return -1; }
int32_t QB_DrawerDelete(int32_t) { return -1; }
int32_t QB_SlideCallBack(int32_t, TChartCallBack, void*) { return -1; }
int32_t QB_SlideSetRect(int32_t, int32_t, int32_t, int32_t, int32_t) { return -1; }
int32_t QB_SlideMaxZoom(int32_t) { return -1; }
int32_t QB_SlideRefresh(int32_t) { return -1; }
int32_t QB_SlideDraw(int32_t) { return -1; }
int32_t QB_SlideReload(int32_t) { return 0; }
int32_t QB_SlideBeginDraw(int32_t, int32_t) { return -1; }
int32_t QB_SlideContinueDraw(int32_t, int32_t) { return 0; }
int32_t QB_ChartDrawPoint(int32_t, TChartPointInfo*, int32_t) { return -1; }
int32_t QB_ChartSelectAll(int32_t, int32_t) { return -1; }
int32_t QB_ChartGetActivePoint(int32_t, TChartPointInfo*) { return -1; }
int32_t QB_ChartSetActivePoint(int32_t, TChartPointInfo*, int32_t) { return -1; }
int32_t QB_ChartGetPointInfo(int32_t, TChartPointInfo*, int32_t) { return -1; }
int32_t QB_ChartGetTableLine(int32_t, TChartPointInfo*) { return 0; }
int32_t QB_OnMouseDown(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t QB_OnMouseMove(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t QB_OnMouseUp(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t QB_OnKeyPress(int32_t, int32_t, int32_t) { return 0; }

}
