// The yardstick for the host's typed read: the same configuration records, read with serde_json
// from the same files in a steady loop that drops each result, timed the way the host's
// json_read_loop times its own reader.
//
// Usage: serde_read_loop FILE SECONDS
// Prints one line: "serde_json FILE reads N median_ms X cpu_median_ms C faults_per_read Y".

use serde::Deserialize;
use std::time::{Duration, Instant};

#[derive(Deserialize)]
#[allow(dead_code)]
#[serde(tag = "kind", rename_all = "snake_case")]
enum Trigger {
    Hotkey { combo: String },
    Hotstring { r#match: String, replace: String },
}

#[derive(Deserialize)]
#[allow(dead_code)]
#[serde(tag = "kind", rename_all = "snake_case")]
enum Action {
    ActivateApp { name: String },
    SendKeys { combo: String },
    TypeText { text: String },
    Wait { ms: u64 },
    RunUrl { url: String },
    ClipboardCopy,
    ClipboardPaste,
}

#[derive(Deserialize)]
#[allow(dead_code)]
#[serde(rename_all = "camelCase")]
struct Shortcut {
    id: String,
    name: String,
    trigger: Trigger,
    actions: Vec<Action>,
    #[serde(default)]
    paused: bool,
    #[serde(default)]
    created_at: i64,
    #[serde(default)]
    updated_at: i64,
}

#[derive(Deserialize)]
#[allow(dead_code)]
struct Profile {
    id: String,
    name: String,
    #[serde(default)]
    shortcuts: Vec<Shortcut>,
}

#[derive(Deserialize)]
#[allow(dead_code)]
struct AiConfig {
    provider: String,
    model: String,
    #[serde(default)]
    api_key: String,
    #[serde(default)]
    endpoint: String,
}

fn default_pause_hotkey() -> String {
    "Ctrl+Alt+P".to_string()
}
fn default_active_profile_id() -> String {
    "default".to_string()
}

#[derive(Deserialize)]
#[allow(dead_code)]
#[serde(rename_all = "camelCase")]
struct AppConfig {
    #[serde(default)]
    shortcuts: Vec<Shortcut>,
    #[serde(default = "default_pause_hotkey")]
    pause_hotkey: String,
    #[serde(default)]
    paused: bool,
    #[serde(default)]
    onboarding_complete: bool,
    #[serde(default)]
    profiles: Vec<Profile>,
    #[serde(default = "default_active_profile_id")]
    active_profile_id: String,
    #[serde(default)]
    ai_config: Option<AiConfig>,
}

fn minor_faults() -> i64 {
    // SAFETY: getrusage only writes into the struct it is given.
    unsafe {
        let mut usage: libc::rusage = std::mem::zeroed();
        libc::getrusage(libc::RUSAGE_SELF, &mut usage);
        usage.ru_minflt
    }
}

// The process's processor time; the loop is its only busy thread.
fn cpu_ms() -> f64 {
    extern "C" {
        fn clock() -> libc::clock_t;
    }
    const CLOCKS_PER_SEC: f64 = 1e6; // as POSIX fixes it
    // SAFETY: clock takes nothing and only reads the process's times.
    unsafe { clock() as f64 * 1e3 / CLOCKS_PER_SEC }
}

fn main() {
    let args: Vec<String> = std::env::args().collect();
    if args.len() != 3 {
        eprintln!("usage: serde_read_loop FILE SECONDS");
        std::process::exit(2);
    }
    let text = std::fs::read_to_string(&args[1]).expect("read the input");
    let seconds: f64 = args[2].parse().expect("seconds");
    // One untimed read, so the first allocations are not counted.
    let first: AppConfig = serde_json::from_str(&text).expect("parse");
    assert!(!first.shortcuts.is_empty());
    drop(first);
    let mut times = Vec::new();
    let mut cpu = Vec::new();
    let faults_before = minor_faults();
    let end = Instant::now() + Duration::from_secs_f64(seconds);
    while Instant::now() < end || times.len() < 5 {
        let t = Instant::now();
        let c = cpu_ms();
        let config: AppConfig = serde_json::from_str(&text).expect("parse");
        std::hint::black_box(&config);
        drop(config);
        cpu.push(cpu_ms() - c);
        times.push(t.elapsed().as_secs_f64() * 1e3);
    }
    let faults = minor_faults() - faults_before;
    times.sort_by(|a, b| a.partial_cmp(b).unwrap());
    cpu.sort_by(|a, b| a.partial_cmp(b).unwrap());
    println!(
        "serde_json {} reads {} median_ms {:.3} cpu_median_ms {:.3} faults_per_read {:.1}",
        args[1],
        times.len(),
        times[times.len() / 2],
        cpu[cpu.len() / 2],
        faults as f64 / times.len() as f64
    );
}
