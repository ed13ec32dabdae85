/*
 * Lets the user pick a material and set its velocity, working on a private copy of the settings.
 * The layout's single base button is multiplied into one button per configured material, so a
 * button's ID and its material's list index differ by a constant, and much of the code converts
 * between the two. Moving the focus over the buttons loads the slider with each material's
 * velocity and stores the slider's value for the one left behind. Pushing a button selects the
 * material, locks the other controls while the slider is edited and ends in the accept step, which
 * writes the velocity back and unlocks them. The selected and the pending ID carry the highlight
 * from one button to the next.
 */
#include "app/material_type_screen.h"

#include "YRB_SDL/basic_controls.h"
#include "YRB_YTL/debug.h"
#include "YRB_YTL/string_conv.h"
#include "YRB_YTL/tokens.h"
#include "app/cfg.h"
#include "app/common.h"
#include "app/custom_controls.h"
#include "app/migration_screen.h"
#include "app/project_device_globals.h"
#include "app/resource_uses.h"

#include <cmath>
#include <cstring>

namespace
{

const char* const MATERIAL_TYPE_SOURCE = "material_type_screen";
const int CHOOSE_BUTTON_LINE = 117;
const int ACCEPT_BUTTON_LINE = 209;
// The slider lies this many button offsets beyond its place in the layout.
const int SLIDER_OFFSET_FACTOR = 4;
// OnActivate gives the slider one of these two sets by the units in use. The small step is also
// the grid on which OfferedVelocity places the velocity it offers.
const TSteps<double> SI_STEPS = {10, 1};
const TSteps<double> IMPERIAL_STEPS = {20, 1};

// The configured list itself, not a copy: m_Settings.m_pMaterial is set to the address of an
// element, so the list has to outlive the screen and keep its elements in place.
const TList<TMaterial>& Materials()
{
    return g_ProjectDeviceGlobals.m_Cfg.m_Materials;
}

// The list's answer is dereferenced unchecked, so szIndex must be below the number of materials.
// Indices that come from GetIndexFromID and are not -1 meet this.
const TMaterial& MaterialAt(unsigned szIndex)
{
    return *Materials().GetIndexed(szIndex);
}

// A range whose ends are equal, such as 100 to 100, leaves nothing to set: Choose then skips the
// slider's edit, and the slider shows the fixed-range comment.
bool IsFlat(const TSegment<double>& Range)
{
    return Compare(Range.m_First, Range.m_Last) == 0;
}

// Both ends go through Compare rather than ==, as in IsFlat, so UpdateVelocitySlider sets the
// slider's range just when Compare tells the two apart.
bool SameRange(const TSegment<double>& A, const TSegment<double>& B)
{
    return Compare(A.m_First, B.m_First) == 0 && Compare(A.m_Last, B.m_Last) == 0;
}

const T_SDL_MultiImage* MultiImage(unsigned uID)
{
    return g_ProjectDeviceGlobals.m_Resources.GetMultiImage(uID);
}

// Builds the button for one material from a copy of the base button, which stays unchanged.
// Position and ID both follow from the index: with an offset of 0 by 30, material 2 lies 60 pixels
// below the base and has the base ID plus 2. GetIndexFromID relies on this numbering. The caller
// takes over the new definition.
TButtonSDL_Control::TDefinition* MaterialButton(const TButtonSDL_Control::TDefinition& Base,
                                                unsigned szIndex, const TSize<int>& Offset)
{
    TButtonSDL_Control::TDefinition* pButton = Base.CreateCopy();
    pButton->m_ID = Base.m_ID + szIndex;
    pButton->m_Text = MaterialAt(szIndex).m_Name;
    pButton->m_pDisabledImage = MultiImage(MULTI_IMAGE_BUTTON_DISABLED);
    // The buttons are disabled while a velocity is being edited; the normal font and colour keep
    // their text looking as before in that state.
    pButton->m_pDisabledFont = pButton->m_pNormalFont;
    pButton->m_DisabledTextColor = pButton->m_NormalTextColor;
    const int dx = static_cast<int>(szIndex) * Offset.width;
    const int dy = static_cast<int>(szIndex) * Offset.height;
    pButton->m_Rect = TRect<int>(Base.m_Rect.left + dx, Base.m_Rect.top + dy,
                                 Base.m_Rect.right + dx, Base.m_Rect.bottom + dy);
    return pButton;
}

using TDefinitionIterator = TListIterator<T_SDL_InterfaceDefinition::TControlDefinition>;

// A linear search by control ID. When the layout lacks the ID, the iterator that comes back is
// past the end, so callers test IsValid before they use it.
TDefinitionIterator FindDefinition(T_SDL_InterfaceDefinition& Definition, unsigned uID)
{
    TDefinitionIterator Iter = Definition.m_ControlDefinitions.GetFirst();
    while (Iter.IsValid() && (*Iter)->m_ID != uID)
        Iter = Iter.GetNext();
    return Iter;
}

} // namespace

// The settings are copied first; the interface, the remembered pair and all later edits work on
// that copy, so the caller's settings stay as they are.
TMaterialTypeScreen::TMaterialTypeScreen(const TSettings& Settings, bool bKeepInitial)
    : m_bKeepInitial(bKeepInitial), m_Settings(Settings)
{
    SetUpInterface();
    // A fixed velocity has one comment, shown at the range's first end; the other end stays blank.
    m_FixedRangeComments.m_Last = YString();
    if (m_bKeepInitial)
    {
        // Both values are kept, since a pushed button changes the material and the velocity
        // together; Restore puts the pair back.
        m_pInitialMaterial = m_Settings.m_pMaterial;
        m_dInitialVelocity = m_Settings.m_dVelocity;
    }
}

// Changes a local copy of the layout and then builds the controls from it. The order matters: the
// base button must exist until the last copy is made, and must be gone before Setup, because
// material 0 has the same ID.
void TMaterialTypeScreen::SetUpInterface()
{
    T_SDL_InterfaceDefinition Definition =
        g_ProjectDeviceGlobals.m_Resources.GetInterfaceDef(SCREEN_MATERIAL_TYPE);
    const TDefinitionIterator BaseIter = FindDefinition(Definition, CONTROL_MATERIAL_BASE);
    const auto* pBaseDefinition =
        BaseIter.IsValid() ? dynamic_cast<TButtonSDL_Control::TDefinition*>(BaseIter->Get())
                           : nullptr;
    // The literal is a non-null pointer and so true; the check depends on pBaseDefinition alone
    // and carries the text along.
    YRB_CHECK("Button control expected" && pBaseDefinition);
    m_MaterialButtonOffset =
        ReadFromString<TSize<int>>(Definition.GetExtraValue("MaterialButtonOffset"));
    for (unsigned szI = 0; szI < Materials().GetN(); ++szI)
        Definition.m_ControlDefinitions.AddLast()->Set(
            MaterialButton(*pBaseDefinition, szI, m_MaterialButtonOffset));
    const TDefinitionIterator SliderIter = FindDefinition(Definition, CONTROL_VELOCITY_SLIDER);
    // The slider's place in the layout is kept because UpdateVelocitySlider works out its position
    // from here each time. Starting from the current position would shift the slider further on
    // each call.
    if (SliderIter.IsValid())
        m_SliderRect = (*SliderIter)->m_Rect;
    Definition.m_ControlDefinitions.Del(BaseIter);
    m_Interface.Setup(Definition);
    m_pVelocitySlider =
        dynamic_cast<TSliderSDL_Control*>(m_Interface.GetControl(CONTROL_VELOCITY_SLIDER)->Get());
    YRB_CHECK("Slider contol expected." && m_pVelocitySlider);
    m_HumidRangeComments =
        ReadFromString<TSegment<YString>>(Definition.GetExtraValue("HumidRangeComments"));
    m_NeutralRangeComments =
        ReadFromString<TSegment<YString>>(Definition.GetExtraValue("NeutralRangeComments"));
    m_FixedRangeComments.m_First = Definition.GetExtraValue("FixedRangeComment");
}

// Answers -1 for an ID that is no material button's. The lower bound is tested first, since the
// unsigned subtraction would wrap below the base. With 5 materials, base + 2 gives 2 and base + 5
// gives -1.
int TMaterialTypeScreen::GetIndexFromID(unsigned szID)
{
    const size_t szN = Materials().GetN();
    if (szID < CONTROL_MATERIAL_BASE || szID - CONTROL_MATERIAL_BASE >= szN)
        return -1;
    return static_cast<int>(szID - CONTROL_MATERIAL_BASE);
}

// Also -1 when nothing has the focus, or when a control other than a material button has it.
int TMaterialTypeScreen::GetIndexFromFocus() const
{
    const T_SDL_ControlIterator Focus = m_Interface.m_FocusedControl;
    return Focus.IsValid() ? GetIndexFromID((*Focus)->GetID()) : -1;
}

// Looks the material up by the length and bytes of its name, not by its address. If no name
// matches, the loop ends with the index equal to the list's length, and the ID is one past the
// last material button's. m_pMaterial must be set.
unsigned TMaterialTypeScreen::CurrentMaterialID() const
{
    const YString& Name = m_Settings.m_pMaterial->m_Name;
    unsigned szIndex = 0;
    for (TListConstIterator<TMaterial> Iter = Materials().GetFirst(); Iter.IsValid();
         Iter = Iter.GetNext(), ++szIndex)
        if (Iter->m_Name.GetLength() == Name.GetLength() &&
            std::memcmp(static_cast<const char*>(Iter->m_Name), static_cast<const char*>(Name),
                        Name.GetLength()) == 0)
            break;
    return CONTROL_MATERIAL_BASE + szIndex;
}

// Changes the velocity remembered for the material in the private settings, not m_dVelocity, the
// one in use. UINT_MAX stands for the focused material; if none has the focus, nothing is stored.
bool TMaterialTypeScreen::StoreVelocity(unsigned szIndex, double dVelocity)
{
    if (szIndex == UINT_MAX)
    {
        const int iIndex = GetIndexFromFocus();
        if (iIndex < 0)
            return false;
        szIndex = static_cast<unsigned>(iIndex);
    }
    m_Settings.SetDefaultMaterialVelocity(MaterialAt(szIndex).m_Name, dVelocity);
    return true;
}

bool TMaterialTypeScreen::ReadVelocitySlider(unsigned szIndex)
{
    return StoreVelocity(szIndex, m_pVelocitySlider->GetValue());
}

bool TMaterialTypeScreen::RestoreVelocity(unsigned szIndex)
{
    return StoreVelocity(szIndex, m_dPushVelocity);
}

void TMaterialTypeScreen::OnActivate()
{
    TTokens Tokens;
    Tokens.Add("[units]", GetUnitDesc(m_Settings.m_Units, false));
    TSliderSDL_Control& Slider = *m_pVelocitySlider;
    Slider.SetUnitsHeader(Tokens.Process(Slider.GetUnitsHeader()));
    // Set before UpdateVelocitySlider below, whose offered velocity is rounded to the slider's
    // small step.
    Slider.SetSteps(m_Settings.m_Units == UNITS_SI ? SI_STEPS : IMPERIAL_STEPS);
    // No button is highlighted yet, so UpdateMaterialButtons must not try to clear one.
    m_szSelectedID = UINT_MAX;
    m_szPendingID = CurrentMaterialID();
    UpdateMaterialButtons();
    // UpdateMaterialButtons has just moved the pending ID into m_szSelectedID, so this is the
    // current material's button.
    m_Interface.SetFocus(m_Interface.GetControl(m_szSelectedID), false);
    UpdateVelocitySlider(UINT_MAX);
}

// Moves the highlight to the button in m_szPendingID, which the caller sets beforehand, and then
// marks the pending ID as used up with UINT_MAX.
void TMaterialTypeScreen::UpdateMaterialButtons()
{
    auto SetLook = [this](unsigned uID, bool bActive)
    {
        T_SDL_Control* pControl = m_Interface.GetControl(uID)->Get();
        auto* pButton = dynamic_cast<TButtonSDL_Control*>(pControl);
        YRB_CHECK(pButton);
        SetButtonLook(*pButton, bActive);
    };
    m_Interface.GetControl(m_szPendingID);
    // The old button is cleared before the new one is lit. When the same material is chosen again
    // both are one button, which must end up lit.
    if (m_szSelectedID != UINT_MAX)
        SetLook(m_szSelectedID, false);
    SetLook(m_szPendingID, true);
    m_szSelectedID = m_szPendingID;
    m_szPendingID = UINT_MAX;
}

// Loads the slider with one material's name, range, comments and velocity. Each property is
// compared first and set only if it differs. The range goes in before the velocity, because
// OfferedVelocity clamps to the range the slider holds at that moment.
bool TMaterialTypeScreen::UpdateVelocitySlider(unsigned szIndex)
{
    if (szIndex == UINT_MAX)
    {
        const int iIndex = GetIndexFromFocus();
        if (iIndex < 0)
            return false;
        szIndex = static_cast<unsigned>(iIndex);
    }
    const TMaterial& Material = MaterialAt(szIndex);
    TSliderSDL_Control& Slider = *m_pVelocitySlider;
    // The shift does not depend on the material shown: with an offset of 0 by 30 the slider lies
    // 120 pixels below its place in the layout for each of them.
    const int dx = SLIDER_OFFSET_FACTOR * m_MaterialButtonOffset.width;
    const int dy = SLIDER_OFFSET_FACTOR * m_MaterialButtonOffset.height;
    const TRect<int> Rect(m_SliderRect.left + dx, m_SliderRect.top + dy, m_SliderRect.right + dx,
                          m_SliderRect.bottom + dy);
    if (!(Slider.GetRect() == Rect))
        m_Interface.SetControlRect(m_Interface.GetControl(CONTROL_VELOCITY_SLIDER), Rect);
    if (Slider.GetMainHeader() != Material.m_Name)
        Slider.SetMainHeader(Material.m_Name);
    const TSegment<double>& Range = Material.m_Velocities[m_Settings.m_Units];
    if (!SameRange(Slider.GetRange(), Range))
        Slider.SetRange(Range);
    // A fixed range is tested first, so a material with equal ends gets the fixed comment even if
    // its humidity flag is set.
    const TSegment<YString>& Comments = IsFlat(Range)          ? m_FixedRangeComments
                                        : Material.m_bHumidity ? m_HumidRangeComments
                                                               : m_NeutralRangeComments;
    if (Slider.GetRangeComments().m_First != Comments.m_First ||
        Slider.GetRangeComments().m_Last != Comments.m_Last)
        Slider.SetRangeComments(Comments);
    const double dVelocity = OfferedVelocity(Material);
    if (Compare(Slider.GetValue(), dVelocity) != 0)
        Slider.SetValue(dVelocity);
    return true;
}

// What an accept without a turn is to keep. The material in use offers the
// velocity in use: it need not be the one remembered for the material (the
// factory settings remember none, and a measuring screen's velocity slider
// changes it alone). The offer lies on the slider's steps, since the slider
// shows no more than them: the middle of a range may lie between two.
double TMaterialTypeScreen::OfferedVelocity(const TMaterial& Material) const
{
    // Compared by address: Choose stores a pointer to the configured list's own element, and
    // MaterialAt refers to that same element.
    double dVelocity = &Material == m_Settings.m_pMaterial
                           ? m_Settings.m_dVelocity
                           : m_Settings.GetDefaultMaterialVelocity(Material.m_Name);
    const double dStep = m_pVelocitySlider->GetSteps().m_Small;
    // Rounding can leave the range, so the clamp comes after it. With a step of 1 and a range from
    // 55.4 to 60, a velocity of 55.4 rounds to 55 and is brought back to 55.4.
    dVelocity = Round(dVelocity / dStep) * dStep;
    return ClampToSegmentBounds(dVelocity, m_pVelocitySlider->GetRange());
}

void TMaterialTypeScreen::OnFocusChange(T_SDL_Control* pOld, T_SDL_Control* pNew)
{
    // The slider still holds the velocity of the button being left, so it is stored before the
    // slider is loaded for another material.
    if (pOld && GetIndexFromID(pOld->GetID()) >= 0)
        ReadVelocitySlider(static_cast<unsigned>(GetIndexFromID(pOld->GetID())));
    const unsigned uNew = pNew ? pNew->GetID() : UINT_MAX;
    // Back and migration concern the selected material, so the slider returns to it from whichever
    // one was being looked at. For other targets UINT_MAX is passed, which leaves the slider alone
    // unless a material button has the focus.
    if (uNew == CONTROL_CANCEL || uNew == CONTROL_MIGRATION)
        UpdateVelocitySlider(m_szSelectedID - CONTROL_MATERIAL_BASE);
    else
        UpdateVelocitySlider(UINT_MAX);
}

// A material's push is dealt with completely by Choose, including the edit of the velocity, and is
// answered with false. Other controls get true.
bool TMaterialTypeScreen::OnPush(T_SDL_Control* pControl)
{
    if (GetIndexFromID(pControl->GetID()) < 0)
        return true;
    Choose(pControl);
    return false;
}

// Leaves the slider out: Choose and Accept switch it separately, in the opposite sense to these
// controls.
void TMaterialTypeScreen::EnableChoice(bool bEnabled)
{
    for (unsigned uID : {CONTROL_OK, CONTROL_CANCEL, CONTROL_MIGRATION})
        m_Interface.EnableControl(m_Interface.GetControl(uID), bEnabled);
    for (unsigned szI = 0; szI < Materials().GetN(); ++szI)
        m_Interface.EnableControl(m_Interface.GetControl(CONTROL_MATERIAL_BASE + szI), bEnabled);
}

// Selects the pushed material, lets its velocity be edited and ends in Accept. The control must be
// a material button, which OnPush has checked, since its index is used without a further test.
void TMaterialTypeScreen::Choose(T_SDL_Control* pControl)
{
    m_szPendingID = pControl->GetID();
    UpdateMaterialButtons();
    YRB_CHECK_AT(dynamic_cast<TButtonSDL_Control*>(pControl) != nullptr, MATERIAL_TYPE_SOURCE,
                 CHOOSE_BUTTON_LINE);
    const TMaterial& Material =
        MaterialAt(static_cast<unsigned>(GetIndexFromID(pControl->GetID())));
    m_dPushVelocity = m_Settings.GetDefaultMaterialVelocity(Material.m_Name);
    const TSegment<double>& Range = Material.m_Velocities[m_Settings.m_Units];
    m_Settings.m_pMaterial = &Material;
    // The velocity in use still belongs to the previous material and may lie outside the new one's
    // range. A velocity of 120 becomes 100 for a range from 80 to 100.
    ClampToSegmentBounds(m_Settings.m_dVelocity, Range);
    EnableChoice(false);
    if (!IsFlat(Range))
    {
        const T_SDL_ControlIterator Slider = m_Interface.GetControl(CONTROL_VELOCITY_SLIDER);
        m_Interface.EnableControl(Slider, true);
        m_Interface.SetFocus(Slider, false);
        m_pVelocitySlider->EnterEditMode();
    }
    // Goes on to Accept through the slider's click. With a fixed range the edit above was skipped,
    // and this step alone stores the velocity and unlocks the controls.
    OnClick(m_pVelocitySlider);
}

// Takes the slider's value both as the velocity in use and as the one remembered for the material,
// then undoes the locking of Choose and returns the focus to the material's button.
void TMaterialTypeScreen::Accept()
{
    const TMaterial& Material = *m_Settings.m_pMaterial;
    m_Settings.m_dVelocity = m_pVelocitySlider->GetValue();
    ClampToSegmentBounds(m_Settings.m_dVelocity, Material.m_Velocities[m_Settings.m_Units]);
    // Stored after the clamp, so that the remembered velocity and the one in use are the same.
    m_Settings.SetDefaultMaterialVelocity(Material.m_Name, m_Settings.m_dVelocity);
    m_Interface.EnableControl(m_Interface.GetControl(CONTROL_VELOCITY_SLIDER), false);
    EnableChoice(true);
    const T_SDL_ControlIterator Iter = m_Interface.GetControl(CurrentMaterialID());
    auto* pButton = dynamic_cast<TButtonSDL_Control*>(Iter->Get());
    YRB_CHECK_AT(pButton != nullptr, MATERIAL_TYPE_SOURCE, ACCEPT_BUTTON_LINE);
    m_Interface.SetFocus(Iter, false);
    pButton->Push(false);
}

void TMaterialTypeScreen::Migrate()
{
    TMigrationScreen Migration(m_Settings);
    // A 6 closes this screen with 6 as well. The lines below still run in that case; they take the
    // material and velocity in m_Settings as the new state and bring highlight, focus and slider
    // into line with it.
    if (Migration.m_Interface.Activate(Migration, &m_Interface) == 6)
        m_Interface.Deactivate(6);
    m_szPendingID = CurrentMaterialID();
    UpdateMaterialButtons();
    m_Settings.SetDefaultMaterialVelocity(m_Settings.m_pMaterial->m_Name, m_Settings.m_dVelocity);
    m_Interface.SetFocus(m_Interface.GetControl(CurrentMaterialID()), false);
    UpdateVelocitySlider(UINT_MAX);
}

// Without remembered values there is nothing to put back: as back.
void TMaterialTypeScreen::Restore()
{
    if (m_bKeepInitial)
    {
        m_Settings.m_pMaterial = m_pInitialMaterial;
        m_Settings.m_dVelocity = m_dInitialVelocity;
        // The range is the one for the units now in the settings copy, to which the remembered
        // velocity is fitted.
        ClampToSegmentBounds(m_Settings.m_dVelocity,
                             m_pInitialMaterial->m_Velocities[m_Settings.m_Units]);
    }
    m_Interface.Deactivate(CONTROL_CANCEL);
}

// Material buttons fall through to the default, as OnPush has already handled them. The slider's
// case is also reached directly from Choose.
void TMaterialTypeScreen::OnClick(T_SDL_Control* pControl)
{
    switch (pControl->GetID())
    {
    case CONTROL_OK:
    case CONTROL_CANCEL:
        // The control's own ID serves as the screen's result.
        m_Interface.Deactivate(static_cast<int>(pControl->GetID()));
        break;
    case CONTROL_VELOCITY_SLIDER:
        Accept();
        break;
    case CONTROL_MIGRATION:
        Migrate();
        break;
    case CONTROL_RESTORE:
        Restore();
        break;
    default:
        break;
    }
}
