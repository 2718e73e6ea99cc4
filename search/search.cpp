// The search arrives here; this file keeps the search library non-empty until then.
