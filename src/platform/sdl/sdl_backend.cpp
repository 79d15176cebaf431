// The real backend lives here.
