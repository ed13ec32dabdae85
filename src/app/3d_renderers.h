#ifndef YRB_APP_3D_RENDERERS_H
#define YRB_APP_3D_RENDERERS_H

// The pictures of the 3D views: float data turned into palette pixels in the
// screen buffer, inside the data area of a data view (a rectangle of the
// buffer, right and bottom exclusive), which the view then shows. Each
// renderer writes every pixel of its area and nothing else.
//
// A renderer comes once per pixel type T (uint8_t, uint16_t, uint32_t: 1, 2
// or 4 bytes), writing the low bytes of the palette's entries (already in the
// display's format); the Render... forms pick T by the display's bytes per
// pixel and draw into the device globals' screen buffer. An area that does
// not lie inside the buffer, or maps and tables that would read beyond their
// data, fail as a verification error before anything is drawn.

#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"
#include "app/comdefs.h"
#include "app/data_buffer.h"

class T_3D_Matrix;
class TResampMap;
class TTimeGainFilter;
class TWorkerPool;

// The top-view image: the device globals' trace-ring memory as rows of
// TOP_VIEW_ROW floats. Row x holds grid position x along X; column c holds
// position (points along Y - 1 - c) along Y, so that Y grows towards the top
// of the picture.
const unsigned TOP_VIEW_ROW = TDataBuffer::SLOT_SIZE;
const unsigned TOP_VIEW_ROWS = TDataBuffer::BLOCK_FLOATS / TOP_VIEW_ROW;
float* GetTopViewImage();

// The palette entry of a value: (v + 1) x 127.5 truncated, so that -1 gives
// 0, 0 gives 127 and 1 gives 255; values beyond +-1 by 0.0001 or more count
// as +-1 (the few beyond by less still give 0 or 255), not a number as -1.
unsigned ValueColorIndex(double dValue);

// Outputs 0 .. uOutputs - 1 of the map read inputs i and i + 1 below
// szInputs (else a verification error).
void CheckResampMap(const TResampMap& Map, unsigned uOutputs, size_t szInputs);

// The top-view image scaled bilinearly onto the area: Columns maps image rows
// (X positions) onto the area's columns, Rows image columns onto its rows.
// With a pool its threads share the pixel rows; every pixel comes out as the
// calling thread alone would draw it.
template <class T>
void ScaleDB_To_SB_BPP(T* pScreenBuffer, const float* pImage, const TResampMap& Columns,
                       const TResampMap& Rows, const TRect<unsigned>& Area,
                       const unsigned* pPalette);
template <class T>
void ScaleDB_To_SB_BPP(T* pScreenBuffer, const float* pImage, const TResampMap& Columns,
                       const TResampMap& Rows, const TRect<unsigned>& Area,
                       const unsigned* pPalette, TWorkerPool& Pool);

// The vertical section between line uProfile and the next of the lines
// parallel to Y (GVS_PARALLEL_Y) or X (GVS_PARALLEL_X), fFraction of the way
// to the next: one pixel row per depth slice, Columns mapping the points
// along the lines onto the area's columns; each value times fFactor and the
// row's time gain. The cells as they are: no slab, AGC or threshold.
template <class T>
void UpdateSideViewBPP(T* pScreenBuffer, const T_3D_Matrix& Volume, TGridViewStage Stage,
                       unsigned uProfile, float fFraction, const TResampMap& Columns,
                       const TRect<unsigned>& Area, const TTimeGainFilter& Gain, float fFactor,
                       const unsigned* pPalette);

// One processed line: trace t at floats [t x uStride, (t + 1) x uStride) of
// Traces, one pixel row per sample, Columns mapping the traces onto the
// area's columns; each value times fFactor and the row's time gain.
template <class T>
void UpdateProfileSideViewBPP(T* pScreenBuffer, const TArray<float, true>& Traces, unsigned uStride,
                              const TResampMap& Columns, const TRect<unsigned>& Area,
                              const TTimeGainFilter& Gain, float fFactor, const unsigned* pPalette);

// The same into the device globals' screen buffer (the top view from the
// top-view image) at the display's pixel size; other sizes than 1, 2 or 4
// bytes fail with "Unsupported color depth for top view rendering." or "...
// for side view rendering.".
void RenderTopView(const TResampMap& Columns, const TResampMap& Rows, const TRect<unsigned>& Area,
                   const unsigned* pPalette);
void RenderTopView(const TResampMap& Columns, const TResampMap& Rows, const TRect<unsigned>& Area,
                   const unsigned* pPalette, TWorkerPool& Pool);
void RenderSideView(const T_3D_Matrix& Volume, TGridViewStage Stage, unsigned uProfile,
                    float fFraction, const TResampMap& Columns, const TRect<unsigned>& Area,
                    const TTimeGainFilter& Gain, float fFactor, const unsigned* pPalette);
void RenderProfileSideView(const TArray<float, true>& Traces, unsigned uStride,
                           const TResampMap& Columns, const TRect<unsigned>& Area,
                           const TTimeGainFilter& Gain, float fFactor, const unsigned* pPalette);

#endif
