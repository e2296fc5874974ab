/** The example server address shown in the settings' hint and placeholder. */
export const gitServerExampleUrl = 'https://github.com/your-org';
