#ifndef YRB_SDL_BASIC_CONTROLS_H
#define YRB_SDL_BASIC_CONTROLS_H

#include "YRB_SDL/list_control.h"
#include "YRB_SDL/sdl_common.h"
#include "YRB_SDL/sdl_control.h"
#include "YRB_YTL/array.h"
#include "YRB_YTL/basic_bitypes.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/structured_info.h"
#include "YRB_YTL/ystring.h"

#include <climits>

class T_SDL_Image;
class T_SDL_Interface;
class T_SDL_MultiImage;
class TControlNodeReader;
class T_SGE_Font;

// ---------------------------------------------------------------------------
// Button, also the static label and the static picture (loaded disabled)

// The look of a button in its four states: normal, pushed, disabled and
// focused. A missing element of a state falls back to the normal one. Colours
// are 0x00BBGGRR, UINT_MAX for none. Images and fonts belong to the resource
// storage.
struct TButtonSDL_ControlOwnDefinition
{
    // Used only without a normal image; none lets the screen's background show.
    unsigned m_BG_Color = UINT_MAX;
    const T_SDL_MultiImage* m_pNormalImage = nullptr;
    const T_SDL_MultiImage* m_pPushedImage = nullptr;
    const T_SDL_MultiImage* m_pDisabledImage = nullptr;
    const T_SDL_MultiImage* m_pFocusedImage = nullptr;
    // Without a normal font no caption is drawn.
    const T_SGE_Font* m_pNormalFont = nullptr;
    const T_SGE_Font* m_pPushedFont = nullptr;
    const T_SGE_Font* m_pDisabledFont = nullptr;
    const T_SGE_Font* m_pFocusedFont = nullptr;
    YString m_Text; // "\n" separates lines
    unsigned m_NormalTextColor = 0xFFFFFF;
    unsigned m_PushedTextColor = UINT_MAX;
    unsigned m_DisabledTextColor = UINT_MAX;
    unsigned m_FocusedTextColor = UINT_MAX;
    TSize<TAlignment> m_TextAlignment{ALIGN_MID, ALIGN_MID};
    TSize<int> m_TextOffset{0, 0};
    // Moves the caption, the text image and the extra image while pushed.
    TSize<int> m_PushedTextOffset{2, 2};
    // Drawn only with a normal image.
    const T_SDL_Image* m_pNormalTextImage = nullptr;
    const T_SDL_Image* m_pPushedTextImage = nullptr;
    const T_SDL_Image* m_pDisabledTextImage = nullptr;
    const T_SDL_Image* m_pFocusedTextImage = nullptr;
    TSize<TAlignment> m_TextImageAlignment{ALIGN_MIN, ALIGN_MID};
    TSize<int> m_TextImageOffset{8, 0};
    // Drawn only with a normal image.
    const T_SDL_Image* m_pNormalExtraImage = nullptr;
    const T_SDL_Image* m_pPushedExtraImage = nullptr;
    const T_SDL_Image* m_pDisabledExtraImage = nullptr;
    const T_SDL_Image* m_pFocusedExtraImage = nullptr;
    TSize<TAlignment> m_ExtraImageAlignment{ALIGN_MAX, ALIGN_MID};
    TSize<int> m_ExtraImageOffset{8, 0};
};

// A push button. The push key makes it look pushed and asks the sink's OnPush;
// when that agrees, the button runs its own loop until the key is released,
// then reports OnClick and looks released again.
class TButtonSDL_Control : public T_SDL_Control,
                           protected TButtonSDL_ControlOwnDefinition,
                           public TTextContainer
{
public:
    class TDefinition : public T_SDL_Control::TDefinition, public TButtonSDL_ControlOwnDefinition
    {
    public:
        TDefinition* CreateCopy() const override { return new TDefinition(*this); }
        T_SDL_Control* CreateControl() const override { return new TButtonSDL_Control(*this); }
    };

    explicit TButtonSDL_Control(const TDefinition& Definition);

    bool OnNeedExtFocus() const override { return true; }
    void OnDraw(bool bFocusOnly) const override;
    void OnKNOB(unsigned uCode) override;
    // The handler of the button's own loop; answers 0.
    unsigned HandleEvent(T_YSDL_Event Event, unsigned uCode);

    // The pushed look without any loop; OnPush refusing leaves the button
    // pushed until this releases it.
    void Push(bool bPushed);
    YString GetText() const override { return m_Text; }
    void SetText(const YString& Text) override;
    unsigned GetBG_Color() const { return m_BG_Color; }
    void SetBG_Color(unsigned uColor);
    // A face of its own, whose edge the caption keeps clear of; labels have none.
    bool HasFace() const { return m_pNormalImage != nullptr; }
    const TSize<TAlignment>& GetTextAlignment() const { return m_TextAlignment; }
    // The caption's distance from the edges.
    const TSize<int>& GetTextOffset() const { return m_TextOffset; }
    // The caption's font; null when the button draws no caption.
    const T_SGE_Font* GetFont() const { return m_pNormalFont; }
    // Redraws only when the alignment changed and there is a caption to place.
    void SetTextAlignment(const TSize<TAlignment>& Alignment);

    // The look of the text image, the extra image and the caption. Each setter
    // redraws only when the pair changed and the button shows that element.
    const TSize<TAlignment>& GetTextImageAlignment() const { return m_TextImageAlignment; }
    void SetTextImageAlignment(const TSize<TAlignment>& Alignment);
    const TSize<int>& GetTextImageOffset() const { return m_TextImageOffset; }
    void SetTextImageOffset(const TSize<int>& Offset);
    const TSize<TAlignment>& GetExtraImageAlignment() const { return m_ExtraImageAlignment; }
    void SetExtraImageAlignment(const TSize<TAlignment>& Alignment);
    const TSize<int>& GetExtraImageOffset() const { return m_ExtraImageOffset; }
    void SetExtraImageOffset(const TSize<int>& Offset);
    void SetTextOffset(const TSize<int>& Offset);

    // The images stay the caller's; a null state image shows the normal one.
    // Stores only: the caller redraws.
    void SetImages(const T_SDL_MultiImage* pNormal, const T_SDL_MultiImage* pPushed,
                   const T_SDL_MultiImage* pDisabled, const T_SDL_MultiImage* pFocused);
    void SetTextImages(const T_SDL_Image* pNormal, const T_SDL_Image* pPushed,
                       const T_SDL_Image* pDisabled, const T_SDL_Image* pFocused);
    void SetExtraImages(const T_SDL_Image* pNormal, const T_SDL_Image* pPushed,
                        const T_SDL_Image* pDisabled, const T_SDL_Image* pFocused);
    const T_SDL_Image* GetNormalExtraImage() const { return m_pNormalExtraImage; }
    bool IsExtraImageButton() const { return m_pNormalExtraImage != nullptr; }
    // Only for a button with a normal extra image.
    TPoint<int> GetExtraImageCoords() const;
    // Where the text image of the button's present look stands; empty when
    // it shows none.
    TRect<int> GetTextImageRect() const;
    // Over whatever the screen shows; false when nothing could be drawn.
    bool DrawExtraImage() const;

private:
    bool IsUsable() const { return IsVisible() && IsEnabled(); }
    bool FocusedLookDiffers() const;
    template <class T>
    const T* SelectElement(const T* pNormal, const T* pPushed, const T* pDisabled,
                           const T* pFocused) const;
    const T_SDL_Image* GetTextImage() const;
    const T_SDL_Image* GetExtraImage() const;
    unsigned GetTextColor() const;
    TPoint<int> PlaceImage(const T_SDL_Image& Image, const TSize<TAlignment>& Alignment,
                           const TSize<int>& Offset, int iMaxOffsetFactor) const;
    // Narrows the caption's rectangle past the text image.
    void DrawTextImage(TRect<int>& TextRect) const;
    void DrawBackground() const;
    void DrawCaption(const TRect<int>& TextRect) const;
    void DrawImageAt(const T_SDL_Image& Image, const TPoint<int>& TopLeft) const;
    template <class T> void SetLookPair(TSize<T>& Field, const TSize<T>& Value, bool bShown);

    bool m_bPushed = false;
};

// Gives the label next to the focused control a highlighted background. The
// screen fills the pairs in its constructor and calls Update after every
// change of focus. Labels are buttons (disabled ones).
class T_SDL_LabelHighlightManager
{
public:
    struct TItem
    {
        unsigned m_ControlID;
        unsigned m_LabelID;
    };

    explicit T_SDL_LabelHighlightManager(T_SDL_Interface& Interface) : m_Interface(Interface) {}

    // A missing label or one that is no button is an error; the new label is
    // recorded by then.
    void Update();

    T_SDL_Interface& m_Interface;
    TArray<TItem, true> m_Items;
    unsigned m_szHighlightedLabelID = UINT_MAX; // UINT_MAX: none

private:
    void SetLabelBG_Color(unsigned uLabelID, unsigned uColor, int iCheckLine);
};

// ---------------------------------------------------------------------------
// Progress bar

// Colours 0x00BBGGRR.
struct TProgressBarSDL_ControlOwnDefinition
{
    unsigned m_BG_Color = 0;
    unsigned m_FG_Color = 0xFFFFFF;
};

// A horizontal bar filled from the left in proportion to a value. The
// application sets the range and the value directly, keeps the value inside
// the range, and moves the bar with DynamicRedraw.
class TProgressBarSDL_Control : public T_SDL_Control, public TProgressBarSDL_ControlOwnDefinition
{
public:
    class TDefinition : public T_SDL_Control::TDefinition,
                        public TProgressBarSDL_ControlOwnDefinition
    {
    public:
        TDefinition* CreateCopy() const override { return new TDefinition(*this); }
        T_SDL_Control* CreateControl() const override { return new TProgressBarSDL_Control(*this); }
    };

    explicit TProgressBarSDL_Control(const TDefinition& Definition);

    void OnDraw(bool bFocusOnly) const override;
    // Repaints only the strip between the old and the new fill width.
    void DynamicRedraw(int iOldWidth, int iNewWidth);
    // Truncated toward zero; an empty range gives an empty bar.
    int GetFillWidth(double dValue) const;

    double m_dMin = 0;
    double m_dMax = 1;
    double m_dValue = 0.5;
};

// ---------------------------------------------------------------------------
// Built-in control loaders, registered by the toolkit's start-up under the
// node names "Button", "Label", "Image", "ProgressBar" and "List". Each reads
// the control's node with the resource file's value, colour and string tokens
// and hands the caller a new description; any error deletes the partly read
// one.

T_SDL_Control::TDefinition*
ButtonSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                        const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                        const TTokens& ColorTokens, const TTokens& StringTokens);
// A disabled button with a text in a font; without "Rect" it is sized to its
// text at "Coords".
T_SDL_Control::TDefinition*
LabelSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                       const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                       const TTokens& ColorTokens, const TTokens& StringTokens);
// A disabled button showing one multi-image; without "Rect" a single-form
// image is placed at "Coords" at its own size.
T_SDL_Control::TDefinition*
ImageSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                       const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                       const TTokens& ColorTokens, const TTokens& StringTokens);
T_SDL_Control::TDefinition*
ProgressBarSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                             const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                             const TTokens& ColorTokens, const TTokens& StringTokens);
// The list sizes itself from "Coords"; its columns are the parameters of the
// child node "Columns", "width | alignment | edge offset".
T_SDL_Control::TDefinition*
ListSDL_ControlLoader(TInfoNodeConstIterator Node, const T_SDL_ResourceStorage& Storage,
                      const T_SDL_ResourceID_Map& ID_Map, const TTokens& ValueTokens,
                      const TTokens& ColorTokens, const TTokens& StringTokens);

// Shared by every loader of a list. The columns are the parameters of the node
// Columns, "width | alignment | edge offset"; no node or no column is an error,
// and so is a column narrower than the list's embossing allows.
void ReadSDL_ListColumns(const TControlNodeReader& Reader, TInfoNodeConstIterator Columns,
                         TListSDL_Control::TDefinition& Definition);
// Arrows of one width, at least MIN_SDL_EMBOSS_SIZE.
void CheckSDL_ListArrows(const TListSDL_Control::TDefinition& Definition);
// The visible rows hold both arrows and the smallest thumb.
void CheckSDL_ListItemArea(const TListSDL_Control::TDefinition& Definition);

#endif
