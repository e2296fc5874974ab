// A thrown error fails the run; the harness test checks the exit code and the message.
throw new Error('thrown on purpose');
