#include "app/3d_screen_furniture.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_SDL/sdl_interface.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/event.h"
#include "YRB_YTL/time_globals.h"
#include "app/2d_project_screen.h"
#include "app/custom_controls.h"
#include "app/project_tls_item.h"
#include "app/resource_uses.h"

#include <utility>

namespace
{

const int BORDER = 2;
// The EM button's flash: focus on, off, on, off, each this long.
const unsigned FLASH_STEP_MS = 50;
const unsigned FLASH_BLINKS = 2;

// The control of that ID (which must exist) as a button; null for another kind.
TButtonSDL_Control* ButtonOrNull(T_SDL_Interface& Interface, unsigned uID)
{
    return dynamic_cast<TButtonSDL_Control*>(Interface[uID]);
}

// Both coordinate buttons, each checked before either changes.
std::pair<TButtonSDL_Control*, TButtonSDL_Control*> CoordButtons(T_SDL_Interface& Interface)
{
    TButtonSDL_Control* pXButton = ButtonOrNull(Interface, CONTROL_3D_X_COORD);
    TButtonSDL_Control* pYButton = ButtonOrNull(Interface, CONTROL_3D_Y_COORD);
    YRB_CHECK("Button control expected" && pXButton);
    YRB_CHECK("Button control expected" && pYButton);
    return {pXButton, pYButton};
}

} // namespace

void PlaceBorders(T_SDL_Interface& Interface, unsigned uView, unsigned uLeft, unsigned uTop,
                  unsigned uRight, unsigned uBottom)
{
    const TRect<int> V = Interface[uView]->GetRect();
    Interface[uLeft]->SetRect(TRect<int>(V.left - BORDER, V.top, V.left, V.bottom));
    Interface[uTop]->SetRect(TRect<int>(V.left - BORDER, V.top - BORDER, V.right + BORDER, V.top));
    Interface[uRight]->SetRect(TRect<int>(V.right, V.top, V.right + BORDER, V.bottom));
    Interface[uBottom]->SetRect(
        TRect<int>(V.left - BORDER, V.bottom, V.right + BORDER, V.bottom + BORDER));
}

void UpdateCoordButtonImages(T_SDL_Interface& Interface, TGridViewStage Stage)
{
    const auto [pXButton, pYButton] = CoordButtons(Interface);
    if (Stage != GVS_PARALLEL_Y && Stage != GVS_PARALLEL_X)
        return;
    SetButtonLook(*pXButton, Stage == GVS_PARALLEL_Y);
    SetButtonLook(*pYButton, Stage == GVS_PARALLEL_X);
}

void SetCoordButtonsPlain(T_SDL_Interface& Interface)
{
    const auto [pXButton, pYButton] = CoordButtons(Interface);
    SetButtonLook(*pXButton, false);
    SetButtonLook(*pYButton, false);
}

void UpdateEM_ButtonImages(T_SDL_Interface& Interface, bool bEMView)
{
    TButtonSDL_Control* pButton = ButtonOrNull(Interface, CONTROL_3D_EM);
    YRB_CHECK("Button control expected" && pButton);
    SetButtonLook(*pButton, bEMView);
}

void FlashEM_Button(T_SDL_Interface& Interface, bool bEMView)
{
    if (!bEMView)
        return;
    T_SDL_Control* pButton = Interface[CONTROL_3D_EM];
    const T_SDL_ControlIterator Focus = Interface.m_FocusedControl;
    for (unsigned u = 0; u < FLASH_BLINKS; ++u)
    {
        pButton->SetFocus();
        Sleep(FLASH_STEP_MS);
        pButton->RemoveFocus();
        Sleep(FLASH_STEP_MS);
    }
    Interface.SetFocus(Focus, false);
}

// ---------------------------------------------------------------------------
// Deferred redraw

T_3D_DeferredRedraw::T_3D_DeferredRedraw(std::function<void(double)> EditValueCallback)
    : m_EditValueCallback(std::move(EditValueCallback))
{
}

size_t T_3D_DeferredRedraw::AddUpdate(unsigned uDelayValueID, std::function<void()> Update)
{
    m_Updates.push_back({uDelayValueID, std::move(Update), NO_DEADLINE});
    return m_Updates.size() - 1;
}

void T_3D_DeferredRedraw::Defer(size_t szUpdate)
{
    TUpdate& Update = m_Updates.at(szUpdate);
    Update.m_qwDeadline = DeadlineAfter(Update.m_uDelayValueID);
}

void T_3D_DeferredRedraw::Cancel(size_t szUpdate)
{
    m_Updates.at(szUpdate).m_qwDeadline = NO_DEADLINE;
}

bool T_3D_DeferredRedraw::IsPending(size_t szUpdate) const
{
    return m_Updates.at(szUpdate).m_qwDeadline != NO_DEADLINE;
}

void T_3D_DeferredRedraw::RunEdit(const std::function<double()>& Edit,
                                  const std::function<void(double)>& Store)
{
    {
        const TEditValueCallbackScope Callback(StaticEditValueCallback, this, nullptr);
        Store(Edit());
    }
    for (TUpdate& Update : m_Updates)
        if (Update.m_qwDeadline != NO_DEADLINE)
            Run(Update);
}

void T_3D_DeferredRedraw::OnIdle()
{
    if (!IsOwnEditRunning())
        return;
    const uint64_t qwNow = g_TimeGlobals.GetMSEC();
    for (TUpdate& Update : m_Updates)
        if (Update.m_qwDeadline != NO_DEADLINE && qwNow >= Update.m_qwDeadline)
            Run(Update);
}

void T_3D_DeferredRedraw::StaticEditValueCallback(double dValue, void* pThis, void* /*pUnused*/)
{
    static_cast<T_3D_DeferredRedraw*>(pThis)->m_EditValueCallback(dValue);
}

bool T_3D_DeferredRedraw::IsOwnEditRunning() const
{
    const TProjectTLS_Item& Item = TProjectTLS_Item::Get();
    return Item.m_pEditValueCallback == StaticEditValueCallback &&
           Item.m_pEditValueContext1 == this;
}

// The deadline goes first, so that an update that fails is not run again
// and again.
void T_3D_DeferredRedraw::Run(TUpdate& Update)
{
    Update.m_qwDeadline = NO_DEADLINE;
    Update.m_Run();
}

bool StoreEditedValue(double& Setting, double dValue)
{
    if (Compare(Setting, dValue) == 0)
        return false;
    Setting = dValue;
    return true;
}
