#ifndef YRB_APP_CS_PROJECT_SCREEN_H
#define YRB_APP_CS_PROJECT_SCREEN_H

// The screen that records a CS project: profiles measured one after the
// other from a base line, profile n starting (n - 1) line spacings along it,
// all on the side the project's direction names. Set-up runs the general
// settings for a CS project, creates the project under the first free
// "ZEP" name and runs its CS settings; then the start/stop button records
// the next profile and the repeat button the current one once more, each
// run with the measuring screens' machinery (wheel mode only; with the
// remote control on, the CU waits for hand-grip button 1). The exit hands
// the display values, the line spacing, the material and the velocity back
// to the live settings.
//
// What is written when: nothing at set-up; the project's folder and ".zep"
// at the first start; each start the profile's empty files, the ".zep"
// listing it and its ".qvh", then "sync"; while recording the traces, GPS
// lines and markers, flushed every 2 s; at the end of a run the ".zep" and
// the profile's ".qvh", then "sync". A lost CU link or a failed write
// writes the headers of the interrupted profile as well, so that they count
// the traces recorded before the failure (a profile's traces leave the room
// its headers need); a quit request ends a recording as its stop does. A
// start whose files the disk refuses reports the project error and leaves
// nothing it created: nothing of the project after the first start, nothing
// of its profile after a later one.
//
// Results: 1 after the exit, 2 when a settings screen was left, 6 after a
// reported error, a refused time acquisition mode, or a settings screen that
// returned 6.

#include "app/measuring_screen.h"

class T_CS_ProjectScreen : public TMeasuringScreen
{
public:
    // Sets the live acquisition mode to "Wheel"; it stays so.
    T_CS_ProjectScreen();
    // Ends a profile that records as its stop does (EndLeftRecording).
    ~T_CS_ProjectScreen() override;

    void OnActivate() override;
    void OnClick(T_SDL_Control* pControl) override;
    void OnTimer(unsigned uID) override;
    void OnIdle() override;

    void UpdateInterface();
    // Control 177 the profile's distance from the base line's start, 219
    // the direction.
    void UpdateDistanceLabel();
    void UpdateStartStopButton();
    // Starts the next profile, or the current one again after the repeat
    // button.
    void StartProfile();
    void Start();
    void Stop();

    // true: the next start begins a new profile; false: it records the
    // current one again.
    bool m_bContinueProfile = true;
    // The project's folder and header file were written at the first start.
    bool m_bDataRecorded = false;

protected:
    // After a lost link: the project's list and the interrupted profile's
    // header, a failure of either shown in one box.
    void SaveHeadersIfOpen() override;
    // The interrupted profile's headers follow the traces it holds.
    void SaveRunHeaders() override;

private:
    // A start whose files the disk refused: what it created removed, the
    // project error reported. bListed: the ".zep" may list the profile.
    void FailStart(bool bFirst, bool bListed);
    void RemoveProfile(bool bListed);
    // The headers of the profile the run left, its files flushed; false
    // after a failure.
    bool UpdateInterruptedProfile();
    void Init();
    // Project settings and settings screens; false when the screen ends.
    bool SetUpProject();
    void FinishProfile();
    void Exit();
    void RunSync();
};

#endif
