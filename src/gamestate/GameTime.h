#pragma once
// GameTime: the stopwatch of a run. The global game state owns one, advances it once a frame with
// up(), and the results panel starts it with run() when a new run begins. It counts the engine's
// scaled frame time, in seconds, and never changes the time scale.

/// A stopwatch that, once started, counts for the rest of the program; stop() takes a lap.
class GameTime {
public:
    float time = 0.0f;     ///< seconds counted since the last stop() (or since the first run())
    float curtime = 0.0f;  ///< seconds the last stop() returned
    bool isrun = false;    ///< whether up() counts

    /// Starts counting (from the current `time`).
    void run();
    /// Adds the frame's scaled elapsed time to `time` while running; does nothing otherwise.
    void up();
    /// Takes a lap: returns `time`, keeps it in `curtime`, resets `time` to 0 and keeps counting.
    /// Also starts a clock that was not running yet.
    float stop();
    /// Seconds counted since the last lap.
    float Ctime() const { return time; }
};
